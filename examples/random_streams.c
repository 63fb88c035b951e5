/* Estimates pi from the share of points that fall in a quarter circle: with pseudo-random points
 * from independent blocks of one sequence, and with quasi-random points. */
#include <stdio.h>
#include <stdlib.h>

#include "zeb/rng.h"

enum { POINTS = 1 << 16, BATCH = 1024 };

static void check(QlxStatus status) {
  if (status == QLX_OK) return;
  fprintf(stderr, "status %d\n", status);
  exit(EXIT_FAILURE);
}

/* Works with any generator, through its row. */
static double estimate_pi(StreamState* stream) {
  BrngProperties generator;
  check(__qlxGetBrngProperties(__qlxGetStreamStateBrng(stream), &generator));
  int inside = 0;
  for (int done = 0; done < POINTS; done += BATCH) {
    double xy[2 * BATCH];
    check(generator.dBRng(stream, 2 * BATCH, xy, 0, 1));
    for (int i = 0; i < 2 * BATCH; i += 2) inside += xy[i] * xy[i] + xy[i + 1] * xy[i + 1] < 1;
  }
  return 4.0 * inside / POINTS;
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
  return EXIT_SUCCESS;
}
