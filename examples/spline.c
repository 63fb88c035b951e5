/* Fits a natural cubic spline to nine values of the sine, and evaluates and integrates it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "zeb/fit.h"

/* Samples half a period of the sine, builds a spline through the samples, and prints its values,
   slopes and area beside the exact ones. One task carries the state from call to call, so the
   order matters: create it, describe the spline and where its coefficients go, construct, and only
   then evaluate or integrate. A call that fails ends the process through check. */
enum { POINTS = 9, SITES = 3 };

static void check(DFStatus status) {
  if (status == FIT_OK) return;
  fprintf(stderr, "fitting failed with status %d\n", (int)status);
  exit(EXIT_FAILURE);
}

int main(void) {
  const ThreadingTable* threads = zeb_core_threading_table();
  const double pi = acos(-1);

  /* A uniform partition is given by its two ends. */
  const double ends[] = {0, pi};
  /* Nine points bound eight cells, and each cell has its own FIT_ORDER_CUBIC coefficients. */
  double y[POINTS], coefficients[FIT_ORDER_CUBIC * (POINTS - 1)];
  for (int i = 0; i < POINTS; ++i) y[i] = sin(i * pi / (POINTS - 1));

  DFTask* task;
  check(zeb_df_kernel_dNewTask1D(&task, POINTS, ends, FIT_UNIFORM, 1, y, FIT_NO_HINT, FIT_INT32));
  /* Free ends set the second derivative to zero at 0 and pi, where the sine's own is zero too, so
     the condition suits this data. */
  check(zeb_df_kernel_dEditPPSpline1D(task, FIT_ORDER_CUBIC, FIT_TYPE_NATURAL, FIT_BC_FREE_ENDS,
                                      NULL, FIT_IC_NONE, NULL, coefficients, FIT_NO_HINT));
  check(zeb_df_kernel_dDFNaturalCubicSpline1D(task, 0, NULL, threads));

  /* The value and the first derivative at each site, and its cell. */
  const double sites[SITES] = {0.5, 1, 2.5};
  const int32_t orders[] = {1, 1};
  double results[SITES][2];
  /* Cells are pi / 8, about 0.393, wide, so the sites 0.5, 1 and 2.5 lie in the second, third and
     seventh. */
  int32_t cells[SITES];
  check(zeb_df_kernel_dDFInterpolate1D(task, FIT_VALUES | FIT_RETURN_CELLS, 0, SITES, sites,
                                       FIT_NO_HINT, 2, orders, NULL, &results[0][0],
                                       FIT_FUNCTION_SITE_ORDER, cells, NULL, NULL, NULL, NULL, NULL,
                                       NULL, NULL, NULL, threads));
  printf("site  cell    spline       sin     slope       cos\n");
  for (int k = 0; k < SITES; ++k) {
    printf("%4.1f %5d %9.5f %9.5f %9.5f %9.5f\n", sites[k], (int)cells[k], results[k][0],
           sin(sites[k]), results[k][1], cos(sites[k]));
  }

  double area;
  check(zeb_df_kernel_dDFIntegrate1D(task, 0, 1, &ends[0], FIT_NO_HINT, &ends[1], FIT_NO_HINT, NULL,
                                     NULL, &area, FIT_NO_HINT, NULL, NULL, NULL, NULL, NULL, NULL,
                                     NULL, NULL, threads));
  printf("integral from 0 to pi: %.5f (of the sine: 2)\n", area);

  check(zeb_df_kernel_DeleteTask(&task));
  return EXIT_SUCCESS;
}
