/* One function in three accuracies, and a callback that replaces a result in error. */
#include <stdio.h>

#include "zeb/vm.h"

static int32_t clamp_logarithm(ArqErrorRecord* record) {
  printf("%s: status %d at element %d, ln(%g)\n", record->name, record->code, record->index,
         record->arg1);
  record->res1 = -1000;
  return 0; /* go on, and store the record's result */
}

int main(void) {
  enum { N = 4 };
  const double x[N] = {1, 0.5, 0, 10};
  double high[N], low[N], fast[N];

  _arqdExp(N, x, high);
  _arqdExp_50(N, x, low);
  _arqdExp_26(N, x, fast);
  printf("%-5s %-22s %-22s %s\n", "x", "exp, HA", "exp, LA", "exp, EP");
  for (int i = 0; i < N; ++i)
    printf("%-5g %-22.17g %-22.17g %.17g\n", x[i], high[i], low[i], fast[i]);

  _arqSetErrorCallBack(clamp_logarithm);
  _arqdLn(N, x, high);
  for (int i = 0; i < N; ++i) printf("ln %-5g = %g\n", x[i], high[i]);
  return _arqGetErrStatus() == ARQ_SINGULARITY ? 0 : 1;
}
