/* Estimates pi from the share of points that fall in a quarter circle: with pseudo-random points
 * from independent blocks of one sequence, and with quasi-random points. Then simulates a year's
 * insurance claims with two distributions. */
#include <stdio.h>
#include <stdlib.h>

#include "zeb/rng.h"

enum { POINTS = 1 << 16, BATCH = 1024, DAYS = 365 };

static void check(QlxStatus status) {
  if (status == QLX_OK) return;
  fprintf(stderr, "status %d\n", status);
  exit(EXIT_FAILURE);
}

static double estimate_pi(StreamState* stream) {
  int inside = 0;
  for (int done = 0; done < POINTS; done += BATCH) {
    double xy[2 * BATCH];
    check(_qlxdRngUniform(QLX_METHOD_DEFAULT, stream, 2 * BATCH, xy, 0, 1));
    for (int i = 0; i < 2 * BATCH; i += 2) inside += xy[i] * xy[i] + xy[i + 1] * xy[i + 1] < 1;
  }
  return 4.0 * inside / POINTS;
}

/* Each day has a Poisson number of claims, 40 on average, whose sizes are gamma with the mean 500.
 */
static double claims_of_a_year(StreamState* stream) {
  int32_t claims[DAYS];
  check(_qlxiRngPoisson(QLX_POISSON_EXACT, stream, DAYS, claims, 40));
  double total = 0;
  for (int day = 0; day < DAYS; ++day) {
    double sum = 0; /* the shapes of gamma variates add up */
    if (claims[day] > 0) {
      check(_qlxdRngGamma(QLX_METHOD_DEFAULT, stream, 1, &sum, 2.0 * claims[day], 0, 250));
    }
    total += sum;
  }
  return total;
}

int main(void) {
  /* Each worker gets a copy that starts 2^60 numbers after the one before. */
  const uint32_t seed = 2026;
  StreamState *stream, *other;
  check(__qlxNewStreamEx(&stream, QLX_BRNG_MT19937, 1, &seed));
  for (int worker = 0; worker < 3; ++worker) {
    check(__qlxCopyStream(&other, stream));
    printf("MT19937, block %d:     %.5f\n", worker, estimate_pi(other));
    __qlxDeleteStream(&other);
    check(__qlxSkipAheadStream(stream, UINT64_C(1) << 60));
  }
  const double claims = claims_of_a_year(stream);
  __qlxDeleteStream(&stream);

  /* The seed of a quasi-random stream is its dimension. An image lets it go on later. */
  const uint32_t dimension = 2;
  check(__qlxNewStreamEx(&stream, QLX_BRNG_SOBOL, 1, &dimension));
  printf("Sobol:                %.5f\n", estimate_pi(stream));
  uint8_t* image = malloc(__qlxGetStreamSize(stream));
  check(image ? __qlxSaveStreamM(stream, image) : QLX_NO_MEMORY);
  __qlxDeleteStream(&stream);

  check(__qlxLoadStreamM(&stream, image));
  printf("Sobol, after loading: %.5f\n", estimate_pi(stream));
  __qlxDeleteStream(&stream);
  free(image);

  printf("A year's claims:      %.0f, expected %d\n", claims, DAYS * 40 * 500);
  return EXIT_SUCCESS;
}
