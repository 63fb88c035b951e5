/* Summary statistics: moments and a correlation from data in chunks, quartiles, and outliers. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "zeb/stats.h"

/* Builds two related variables with two planted errors, then puts one task through three
   computations on them. The moments are updated chunk by chunk, while the quartiles and the
   outlier search take all the rows at once. Between computations the task is redirected by editing
   its data pointer and by changing n, which it reads through a pointer, so n must outlive it. */
enum { kVariables = 2, kChunk = 250, kObservations = 4 * kChunk };

static void check(QlxStatus status) {
  if (status == QLX_SS_OK) return;
  fprintf(stderr, "statistics failed with status %d\n", status);
  exit(EXIT_FAILURE);
}

int main(void) {
  /* Temperature and power use rise together, but two readings of the meter are wrong. */
  static double x[kObservations][kVariables];
  for (int i = 0; i < kObservations; ++i) {
    x[i][0] = 20 + 8 * sin(0.05 * i);
    x[i][1] = 3 * x[i][0] + 2 * sin(1.7 * i);
  }
  /* Both altered readings, about 84 and 59, stay within the 34 to 86 that the power can span, so
     neither stands out alone: only the pair with its temperature does. */
  x[123][1] += 25;
  x[777][1] -= 25;

  /* The task reads its integers at every call, so n may change later. */
  const int32_t p = kVariables, layout = QLX_SS_STORAGE_BY_OBSERVATION, full = QLX_SS_MATRIX_FULL;
  int32_t n = kChunk;
  const ThreadingTable* threads = zeb_core_threading_table();
  SSTask* task;
  check(__qlxdSSNewTask(&task, &p, &n, &layout, x[0], NULL, NULL, 0));

  /* The sums must start at zero, because each chunk adds to them; without weights, weight_sums[0]
     counts the readings so far: 250, 500, 750, 1000. */
  double weight_sums[2] = {0, 0}, mean[kVariables], cor[kVariables][kVariables];
  check(__qlxdSSEditTask(task, QLX_SS_ID_ACCUM_WEIGHTS, weight_sums));
  check(__qlxdSSEditCovCor(task, mean, NULL, NULL, cor[0], &full));
  for (int first = 0; first < kObservations; first += kChunk) {
    check(__qlxdSSEditTask(task, QLX_SS_ID_DATA, x[first]));
    check(_qlxdSSBasic(task, QLX_SS_MEAN | QLX_SS_COR, QLX_SS_METHOD_RUNNING, threads));
    printf("after %4.0f readings: means %.2f and %.2f, correlation %.4f\n", weight_sums[0], mean[0],
           mean[1], cor[1][0]);
  }

  /* The size and the data pointer have to change together: the last chunk left the pointer at row
     750, from where 1000 rows would run past the end of x. */
  n = kObservations;
  check(__qlxdSSEditTask(task, QLX_SS_ID_DATA, x[0]));
  const int32_t three = 3;
  const double orders[3] = {0.25, 0.5, 0.75};
  double quartiles[kVariables][3];
  check(__qlxdSSEditQuantiles(task, &three, orders, quartiles[0], NULL, NULL));
  check(_qlxdSSQuantiles(task, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT, threads));
  printf("quartiles of the power: %.2f %.2f %.2f\n", quartiles[1][0], quartiles[1][1],
         quartiles[1][2]);

  static double kept[kObservations];
  const double parameters[3] = {QLX_SS_OUTLIER_START_MEDIAN, 0.001, 0.005};
  check(__qlxdSSEditOutDetect(task, &three, parameters, kept));
  check(_qlxdSSOutliersDetection(task, 0, QLX_SS_METHOD_OUTLIERS, threads));
  for (int i = 0; i < kObservations; ++i) {
    if (kept[i] == 0) printf("reading %d is an outlier: %.1f, %.1f\n", i, x[i][0], x[i][1]);
  }

  check(__qlxSSDeleteTask(&task));
  return 0;
}
