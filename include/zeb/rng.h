/* Random numbers: streams, the basic generators behind them, and distributions.
 *
 * A stream is one generator's position in its sequence. It belongs to one thread at a time; other
 * streams, copies included, may be used by other threads meanwhile. docs/random.md is the guide.
 *
 * Pointers must be valid and counts not negative unless a function says otherwise, and nothing
 * checks them: a null stream or array ends the process with a segmentation fault (SIGSEGV; an
 * access violation under Windows). Only __qlxDeleteStream takes a null stream, and does nothing,
 * so that a stream deleted twice is harmless. */
#ifndef ZEB_RNG_H
#define ZEB_RNG_H

#include <stdint.h>

#include "zeb/export.h"
#include "zeb/numeric.h"

ZEB_BEGIN_DECLS

/* ---- Statuses, of the type QlxStatus of zeb/numeric.h ---- */

enum {
  QLX_OK = 0,
  QLX_BAD_METHOD = -2,
  QLX_BAD_ARGUMENT = -3,
  QLX_NO_MEMORY = -4,
  QLX_NULL_POINTER = -5,
  QLX_BAD_GENERATOR = -1000,
  QLX_NO_LEAPFROG = -1002,
  QLX_NO_SKIP_AHEAD = -1003, /* also a quasi-random skip that would reach point 2^32 - 1 */
  QLX_NO_LONG_SKIP_AHEAD = -1004,
  QLX_BAD_STATE_SIZE = -1008, /* this and the next three: a field of a row to be registered */
  QLX_BAD_WORD_BYTES = -1009,
  QLX_BAD_SEED_COUNT = -1010,
  QLX_BAD_BIT_COUNT = -1011,
  /* A quasi-random request of n numbers where n plus the number of the next point passes 2^32 - 1,
   * in any dimension. It writes nothing and changes nothing. */
  QLX_PERIOD_ELAPSED = -1012,
  QLX_BAD_STREAM_COUNT = -1013,
  QLX_NO_FULL_WORDS = -1014, /* the generator cannot fill words with random bits */
  QLX_CLOSE_FAILED = -1100,
  QLX_OPEN_FAILED = -1101,
  QLX_WRITE_FAILED = -1102, /* also an image of more than 65535 chunks or 2^31 - 1 bytes */
  QLX_READ_FAILED = -1103,  /* also chunk records of an unknown version */
  QLX_BAD_FILE_IMAGE = -1110,
  QLX_BAD_REFILL = -1120,   /* a refill callback's result or sizes are out of range */
  QLX_EMPTY_REFILL = -1121, /* a refill callback wrote nothing */
  QLX_WRONG_NUMBER_TYPE = -1122,
  QLX_NO_RDRAND = -1130,
  QLX_RETRIES_EXHAUSTED = -1131,
  QLX_NO_AES = -1140,
  QLX_BAD_PROBABILITIES = -1150,
  QLX_BAD_MEMORY_IMAGE = -1200,
  QLX_KEY_NOT_FOUND = -3000,
  QLX_SHARED_TABLE_FULL = -3001,
};

/* ---- Generator ids. Add a member's number to the id of a set. ---- */

enum {
  QLX_BRNG_MCG31M1 = 0x100000,
  QLX_BRNG_R250 = 0x200000,
  QLX_BRNG_MRG32K3A = 0x300000,
  QLX_BRNG_MCG59 = 0x400000,
  QLX_BRNG_WH = 0x500000, /* a set */
  QLX_BRNG_SOBOL = 0x600000,
  QLX_BRNG_NIEDERR = 0x700000,
  QLX_BRNG_MT19937 = 0x800000,
  QLX_BRNG_MT2203 = 0x900000, /* a set */
  QLX_BRNG_IABSTRACT = 0xA00000,
  QLX_BRNG_DABSTRACT = 0xB00000,
  QLX_BRNG_SABSTRACT = 0xC00000,
  QLX_BRNG_SFMT19937 = 0xD00000,
  QLX_BRNG_TRNG = 0xE00000,
  QLX_BRNG_ARS5 = 0xF00000,
  QLX_BRNG_PHILOX4X32X10 = 0x1000000,

  /* The older ids work wherever the ones above do. */
  QLX_LEGACY_MCG31M1 = 0,
  QLX_LEGACY_R250 = 1,
  QLX_LEGACY_MRG32K3A = 2,
  QLX_LEGACY_MCG59 = 3,
  QLX_LEGACY_WH = 4,
  QLX_LEGACY_SOBOL = 277,
  QLX_LEGACY_NIEDERR = 278,
};

/* The members of the sets. Seeding gives every member of MT2203 the same state, so members seeded
 * alike share many of their first numbers, far more often than chance up to about the 1000th:
 * docs/random.md counts them. Give each member a seed of its own. */
enum { QLX_WH_MEMBERS = 273, QLX_MT2203_MEMBERS = 6024 };

/* The seeds of a quasi-random stream are its dimension and, optionally, QLX_QUASI_USER_PARAMETERS,
 * flags and the caller's tables. Seeds that make no complete table select the built-in one. */
enum {
  QLX_QUASI_USER_PARAMETERS = 1,
  QLX_QUASI_POLYNOMIALS = 1,
  QLX_QUASI_INITIAL_NUMBERS = 2, /* Sobol only; alone or with the polynomials */
  QLX_QUASI_DIRECTION_NUMBERS = 4,
  QLX_QUASI_FIRST_COORDINATE = 8, /* Sobol only; with polynomials and initial numbers */
};

/* As the number of streams of a leapfrog: from now on deliver only coordinate k of each point. */
enum { QLX_QUASI_ONE_COORDINATE = 0x7FFFFFFF };

/* ---- Streams ---- */

typedef struct StreamChunk StreamChunk;

/* The head of a stream's record. The generator's own state follows it. */
typedef struct StreamState {
  uint32_t brng; /* the id with which the stream was made */
  uint8_t flag;  /* 1 */
  uint8_t reserved[3];
  StreamChunk* chunks;
} StreamState;

/* Makes a stream of any generator but the abstract ones, seeded with n words. A bad id leaves
 * *stream alone and QLX_NO_MEMORY for the record sets it to null. If only the seeding fails, the
 * stream is unusable but must still be deleted. */
ZEB_API QlxStatus __qlxNewStreamEx(StreamState** stream, int32_t brng, uint32_t n,
                                   const uint32_t* seeds);

/* Releases a stream and sets the handle to null; a null handle is left alone, so a second deletion
 * does nothing. */
ZEB_API QlxStatus __qlxDeleteStream(StreamState** stream);

/* Makes a stream that continues as `source` would, but for two generators whose numbers the record
 * does not hold. A copy of an abstract stream keeps the source's place in the caller's buffer and
 * the same callback, which it hands itself as the stream: the two give the same numbers only until
 * either refills the buffer, which writes over the entries that the other has yet to give. A copy
 * of a TRNG stream keeps the retry limit and draws fresh numbers from the processor, as its source
 * does. After QLX_NO_MEMORY *copy is null, or a stream without chunks that must be deleted. */
ZEB_API QlxStatus __qlxCopyStream(StreamState** copy, const StreamState* source);

/* Makes an existing stream continue as `source` would, with __qlxCopyStream's two exceptions.
 * QLX_BAD_GENERATOR, and no change, if their generators or their WH members differ. */
ZEB_API QlxStatus __qlxCopyStreamState(StreamState* destination, const StreamState* source);

/* Leaves the stream only outputs k, k + nstreams, k + 2 nstreams, ... of its sequence.
 * QLX_BAD_STREAM_COUNT if nstreams is negative. MCG31M1, MCG59 and WH take any other nstreams and
 * any k, below nstreams or not; over 0 streams they give output k over and over, for ever. Over a
 * multiple of 2^t streams all outputs of an MCG59 stream end in the same lowest t + 2 bits, as the
 * next comment explains. */
ZEB_API QlxStatus __qlxLeapfrogStream(StreamState* stream, uint32_t k, int32_t nstreams);

/* Passes over nskip outputs. If the twisters run out of memory they stop short of the target. A
 * quasi-random stream counts single coordinates, also after a leapfrog to one coordinate: it then
 * passes the whole points that the count completes, counted on from the skips before, so that in
 * three dimensions a first skip of 1 or 2 changes nothing.
 *
 * Copies of an MCG59 stream that lie a multiple of 2^t outputs apart agree in the lowest t + 2 bits
 * of every output, since 13^13 to the power 2^t is 1 modulo 2^(t+2): from t = 26 on, in the
 * lowest t - 25 bits of each word of _qlxiRngUniformBits32. Blocks of such a length are no
 * independent streams: skip MCG59 by counts with few factors of two, such as 10^12. Copies an odd
 * count apart share only the lowest 2 bits, which every output of a stream keeps from its seed. */
ZEB_API QlxStatus __qlxSkipAheadStream(StreamState* stream, uint64_t nskip);

/* The same for a count of n words, the least significant first. */
ZEB_API QlxStatus __qlxSkipAheadStreamEx(StreamState* stream, int32_t n, const uint64_t* nskip);

ZEB_API uint32_t __qlxGetStreamStateBrng(const StreamState* stream);

/* ---- Images: a stream as bytes, from which it can be loaded in any process ---- */

/* The size of the image in bytes, or QLX_WRITE_FAILED for a stream whose image would be larger than
 * 2^31 - 1 bytes: no image is, and the stream cannot be saved. */
ZEB_API int32_t __qlxGetStreamSize(const StreamState* stream);

/* `name` has `length` characters, or ends with a zero if `length` is negative. */
ZEB_API QlxStatus __qlxSaveStreamF(const StreamState* stream, const char* name, int32_t length);
ZEB_API QlxStatus __qlxSaveStreamM(const StreamState* stream, uint8_t* image);

/* Both set *stream to null on any failure. They refuse with QLX_BAD_FILE_IMAGE or
 * QLX_BAD_MEMORY_IMAGE an abstract stream and every state that no stream reaches: an index or size
 * that no stream has; a value that the generator never holds (0 as the value or multiplier of
 * MCG31M1, MCG59 or a WH component, an MCG59 multiplier not 1 modulo 4, a value or multiplier at or
 * above its modulus, an MRG32K3A component of three zeros); a twister whose recurrence would read
 * only zeros, an SFMT19937 state of a shorter period or an SFMT19937 carry that does not copy its
 * window; MT2203 parameters of no member; a quasi-random point that its direction numbers do not
 * give, or direction numbers that seeding cannot make. R250 words of zeros load: 250 seeds of 0
 * make them. Every state that seeding, skips, leapfrogs, copies and draws reach loads and continues
 * bit for bit. An image in memory has no known end: the buffer must be as long as the image says
 * that it is. */
ZEB_API QlxStatus __qlxLoadStreamF(StreamState** stream, const char* name, int32_t length);
ZEB_API QlxStatus __qlxLoadStreamM(StreamState** stream, const uint8_t* image);

/* ---- Distributions ----
 *
 * Each writes n variates to r. Parameters are not checked unless a function says so, and a method
 * word is ignored where none is described. A status of the stream's generator comes back unchanged,
 * and r is then incomplete. Those marked "caches" keep a chunk on the stream, and return
 * QLX_NO_MEMORY if they cannot. The caller's vector mode, callback and floating-point control bits
 * are the same afterwards. Real results have about 21 good bits in float, and 26 in double, counted
 * against the larger of a variate and its scale. The far tails of the float Gaussian and Cauchy
 * keep fewer, since the rounding of the uniform number to their interval weighs the most there:
 * from a uniform number 2^-22 from an end, 8 and 2 bits. Within those bits float results are
 * coarse: at a large shape, 10^6, float Gamma gives variates only some 2^-22 of their size apart,
 * and float Beta(0.2, 0.3) gives exactly 1 for about 10% more variates than its law puts beyond
 * 1 - 2^-25, where a float rounds to 1. Take double where the last bits count.
 *
 * A uniform number of exactly 0 or 1 gives a variate in the support, but far out: docs/random.md
 * tables the standard variates X of both ends. At scales so large that beta |X| passes the largest
 * number the variate is an infinity of X's sign, as beyond a beta of about 1.1e292 in double
 * Cauchy, whose tangent reaches 1.6e16 there; and wherever the law itself puts variates beyond the
 * largest number, at scales near it, those are infinities too. Gamma alone gives the largest number
 * instead.
 *
 * How many of the generator's numbers a variate takes, by distribution and method, docs/random.md
 * tables: a rejection method takes two for each candidate, and a candidate more for each that it
 * rejects. One whose stream has given 65536 rejected candidates in a row, as one that repeats a
 * single number does, takes its candidates as they are from then on, so every call returns. */

/* Method words. */
enum {
  QLX_METHOD_DEFAULT = 0,
  /* A flag. Where a support is given in brackets, it keeps rounding from leaving it. */
  QLX_METHOD_ACCURATE = 0x40000000,

  QLX_GAUSSIAN_BOX_MULLER = 0,       /* one variate from two uniform numbers */
  QLX_GAUSSIAN_BOX_MULLER_PAIRS = 1, /* two from two; caches the one that is left over */
  QLX_GAUSSIAN_INVERSE = 2, /* one from one: the fastest, and fit for quasi-random points */

  /* Every other word selects the inverse method too, QLX_METHOD_ACCURATE alone included. */
  QLX_LOGNORMAL_BOX_MULLER_PAIRS = 0,
  QLX_LOGNORMAL_INVERSE = 1,

  QLX_POISSON_EXACT = 0,  /* caches */
  QLX_POISSON_NORMAL = 1, /* one number a variate; the distribution function is good to 1e-3 */
};

/* Uniform on [a, b], a < b. Without QLX_METHOD_ACCURATE the numbers are the generator's, scaled to
 * the interval as it scales them: rounding may give b; on an interval shorter than 2^32 times the
 * least normal number (2^-94 in float, 2^-990 in double), whose steps of about 2^-32 of it are
 * subnormal and round coarsely, numbers below a or above b; and on one longer than the largest
 * number, infinities and NaN. The flag keeps them to [a, b], all but NaN. */
ZEB_API QlxStatus _qlxsRngUniform(int32_t method, StreamState* stream, int32_t n, float* r, float a,
                                  float b);
ZEB_API QlxStatus _qlxdRngUniform(int32_t method, StreamState* stream, int32_t n, double* r,
                                  double a, double b);

/* Normal with the mean a and the standard deviation sigma > 0. QLX_BAD_METHOD for other methods. */
ZEB_API QlxStatus _qlxsRngGaussian(int32_t method, StreamState* stream, int32_t n, float* r,
                                   float a, float sigma);
ZEB_API QlxStatus _qlxdRngGaussian(int32_t method, StreamState* stream, int32_t n, double* r,
                                   double a, double sigma);

/* How a lower triangular matrix T of order dimen is stored. */
enum {
  QLX_MATRIX_FULL = 0,     /* T(i, k) at t[i dimen + k]; nothing above the diagonal is read */
  QLX_MATRIX_PACKED = 1,   /* the triangle alone, column by column */
  QLX_MATRIX_DIAGONAL = 2, /* the diagonal alone */
};

/* n normal vectors of dimen >= 1 components each, with the mean vector a and the covariance T T',
 * by a method of the Gaussian. Unless dimen is 1, QLX_BAD_ARGUMENT for an unknown storage, a dimen
 * below 1, a negative n or n dimen beyond 2^31 - 1. */
ZEB_API QlxStatus _qlxsRngGaussianMV(int32_t method, StreamState* stream, int32_t n, float* r,
                                     int32_t dimen, int32_t mstorage, const float* a,
                                     const float* t);
ZEB_API QlxStatus _qlxdRngGaussianMV(int32_t method, StreamState* stream, int32_t n, double* r,
                                     int32_t dimen, int32_t mstorage, const double* a,
                                     const double* t);

/* b + beta e^X on [b, inf), beta > 0, for a normal X with the mean a and the deviation sigma > 0.
 * An overflow is reported as a vector function's is. */
ZEB_API QlxStatus _qlxsRngLognormal(int32_t method, StreamState* stream, int32_t n, float* r,
                                    float a, float sigma, float b, float beta);
ZEB_API QlxStatus _qlxdRngLognormal(int32_t method, StreamState* stream, int32_t n, double* r,
                                    double a, double sigma, double b, double beta);

/* From here on a variate is a + beta X, with any displacement a and a scale beta > 0. */

/* X has the density e^-x. On [a, inf). */
ZEB_API QlxStatus _qlxsRngExponential(int32_t method, StreamState* stream, int32_t n, float* r,
                                      float a, float beta);
ZEB_API QlxStatus _qlxdRngExponential(int32_t method, StreamState* stream, int32_t n, double* r,
                                      double a, double beta);

/* X has the density e^-|x| / 2. */
ZEB_API QlxStatus _qlxsRngLaplace(int32_t method, StreamState* stream, int32_t n, float* r, float a,
                                  float beta);
ZEB_API QlxStatus _qlxdRngLaplace(int32_t method, StreamState* stream, int32_t n, double* r,
                                  double a, double beta);

/* X has the density 1 / (pi (1 + x^2)). */
ZEB_API QlxStatus _qlxsRngCauchy(int32_t method, StreamState* stream, int32_t n, float* r, float a,
                                 float beta);
ZEB_API QlxStatus _qlxdRngCauchy(int32_t method, StreamState* stream, int32_t n, double* r,
                                 double a, double beta);

/* The form for minima: X has the distribution function 1 - exp(-e^x). */
ZEB_API QlxStatus _qlxsRngGumbel(int32_t method, StreamState* stream, int32_t n, float* r, float a,
                                 float beta);
ZEB_API QlxStatus _qlxdRngGumbel(int32_t method, StreamState* stream, int32_t n, double* r,
                                 double a, double beta);

/* X has the distribution function 1 - exp(-x^2), so beta is sqrt(2) sigma. On [a, inf). */
ZEB_API QlxStatus _qlxsRngRayleigh(int32_t method, StreamState* stream, int32_t n, float* r,
                                   float a, float beta);
ZEB_API QlxStatus _qlxdRngRayleigh(int32_t method, StreamState* stream, int32_t n, double* r,
                                   double a, double beta);

/* X has the distribution function 1 - exp(-x^alpha), alpha > 0. On [a, inf). */
ZEB_API QlxStatus _qlxsRngWeibull(int32_t method, StreamState* stream, int32_t n, float* r,
                                  float alpha, float a, float beta);
ZEB_API QlxStatus _qlxdRngWeibull(int32_t method, StreamState* stream, int32_t n, double* r,
                                  double alpha, double a, double beta);

/* X has a density proportional to x^(alpha-1) e^-x, alpha > 0. On [a, inf), a variate beyond the
 * largest number being that number. Caches if alpha > 1. NaN if alpha is negative or NaN. */
ZEB_API QlxStatus _qlxsRngGamma(int32_t method, StreamState* stream, int32_t n, float* r,
                                float alpha, float a, float beta);
ZEB_API QlxStatus _qlxdRngGamma(int32_t method, StreamState* stream, int32_t n, double* r,
                                double alpha, double a, double beta);

/* X has a density proportional to x^(p-1) (1-x)^(q-1), p > 0 and q > 0. On [a, a + beta]. Unless
 * p or q is 1, NaN if a shape is 0, negative or infinite; uniform on [a, a + beta) if one is NaN.
 */
ZEB_API QlxStatus _qlxsRngBeta(int32_t method, StreamState* stream, int32_t n, float* r, float p,
                               float q, float a, float beta);
ZEB_API QlxStatus _qlxdRngBeta(int32_t method, StreamState* stream, int32_t n, double* r, double p,
                               double q, double a, double beta);

/* Chi-square with v >= 1 degrees of freedom. Caches for v = 5, 7, ... 15 and v > 16. In float the
 * other even v give only about 13 good bits. */
ZEB_API QlxStatus _qlxsRngChiSquare(int32_t method, StreamState* stream, int32_t n, float* r,
                                    int32_t v);
ZEB_API QlxStatus _qlxdRngChiSquare(int32_t method, StreamState* stream, int32_t n, double* r,
                                    int32_t v);

/* ---- Discrete distributions ----
 *
 * A variate beyond the range of its type is written as 2^31 - 1. Most methods work in float, so
 * that variates above 2^24 are only those which a float can hold. */

/* Uniform on a, a + 1, ..., b - 1, with a < b. */
ZEB_API QlxStatus _qlxiRngUniform(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                  int32_t a, int32_t b);

/* The generator's integer outputs as they are, of its WordBytes each. */
ZEB_API QlxStatus _qlxiRngUniformBits(int32_t method, StreamState* stream, int32_t n, uint32_t* r);

/* Words whose every bit is random. MCG59, the twisters, TRNG, ARS5 and PHILOX4X32X10 have them, and
 * any other generator gives QLX_NO_FULL_WORDS. */
ZEB_API QlxStatus _qlxiRngUniformBits32(int32_t method, StreamState* stream, int32_t n,
                                        uint32_t* r);
ZEB_API QlxStatus _qlxiRngUniformBits64(int32_t method, StreamState* stream, int32_t n,
                                        uint64_t* r);

/* 1 with the probability p, 0 <= p <= 1, else 0. */
ZEB_API QlxStatus _qlxiRngBernoulli(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                    double p);

/* The failures before the first success, in trials that succeed with the probability 0 < p <= 1. */
ZEB_API QlxStatus _qlxiRngGeometric(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                    double p);

/* The failures before success number a, for any real a > 0 and 0 < p <= 1. Caches. Variates stop
 * at 2^31 - 128, the largest float below 2^31. Below p = 1e-4 with a mode below 100, and where its
 * rejection does not fit the law, it mixes gamma means and their Poisson counts block by block, so
 * that calls of one variate give other variates than one call of many: docs/random.md says where.
 */
ZEB_API QlxStatus _qlxiRngNegbinomial(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                      double a, double p);

/* The successes in ntrial >= 0 trials, 0 <= p <= 1. Caches. Zeros if ntrial < 0 or p is NaN. */
ZEB_API QlxStatus _qlxiRngBinomial(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                   int32_t ntrial, double p);

/* The marked items in a sample of s, drawn without replacement from l items of which m are marked;
 * 0 <= s <= l and 0 <= m <= l. Caches. Zeros if s or m is outside that range. */
ZEB_API QlxStatus _qlxiRngHypergeometric(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                         int32_t l, int32_t s, int32_t m);

/* Poisson with the mean lambda; zeros if lambda <= 0. QLX_BAD_METHOD for other methods. */
ZEB_API QlxStatus _qlxiRngPoisson(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                  double lambda);

/* r[i] is Poisson with the mean lambda[i], as nearly as with QLX_POISSON_NORMAL. */
ZEB_API QlxStatus _qlxiRngPoissonV(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                   const double* lambda);

/* n vectors of k counts: how many of ntrial >= 0 trials fall into each category. Unless ntrial is
 * 0, QLX_BAD_PROBABILITIES if k < 1, if a p[j] is negative or NaN, or if their sum, by which they
 * are divided, is outside [0.999, 1.001]. May return QLX_NO_MEMORY. */
ZEB_API QlxStatus _qlxiRngMultinomial(int32_t method, StreamState* stream, int32_t n, int32_t* r,
                                      int32_t ntrial, int32_t k, const double* p);

/* ---- Abstract streams deliver the caller's own numbers, of one type, from a ring buffer ---- */

/* Writes entries at *start, *start + 1, ... modulo *size and returns their number: at least 1 and
 * at most *max. With fewer than *min it is called again. */
typedef int32_t (*iAbstractRefillCallback)(StreamState* stream, int32_t* size, uint32_t* buffer,
                                           int32_t* min, int32_t* max, int32_t* start);
typedef int32_t (*dAbstractRefillCallback)(StreamState* stream, int32_t* size, double* buffer,
                                           int32_t* min, int32_t* max, int32_t* start);
typedef int32_t (*sAbstractRefillCallback)(StreamState* stream, int32_t* size, float* buffer,
                                           int32_t* min, int32_t* max, int32_t* start);

/* The buffer has n >= 1 entries, starts out empty and stays the caller's. Real entries are uniform
 * on [a, b), a < b. Anything else, a null pointer included, gives QLX_BAD_ARGUMENT. */
ZEB_API QlxStatus __qlxiNewAbstractStream(StreamState** stream, int32_t n, uint32_t* buffer,
                                          iAbstractRefillCallback callback);
ZEB_API QlxStatus __qlxdNewAbstractStream(StreamState** stream, int32_t n, double* buffer, double a,
                                          double b, dAbstractRefillCallback callback);
ZEB_API QlxStatus __qlxsNewAbstractStream(StreamState** stream, int32_t n, float* buffer, float a,
                                          float b, sAbstractRefillCallback callback);

/* ---- Basic generators ---- */

/* The methods of InitStream. A generator that refuses one leaves the stream as it was. An abstract
 * generator is seeded with addresses in place of seeds, n counting their 32-bit words: that of the
 * buffer's size, the buffer's, those of the two ends if its numbers are real, and the callback's.
 */
enum {
  QLX_INIT_SEED = 0,            /* params holds n seed words */
  QLX_INIT_LEAPFROG = 1,        /* n streams, of which this is number params[0] */
  QLX_INIT_SKIP_AHEAD = 2,      /* n is 2, and params holds a 64-bit count */
  QLX_INIT_LONG_SKIP_AHEAD = 3, /* params holds a count of n 64-bit words */
};

typedef QlxStatus QlxInitStream(int32_t method, StreamState* stream, int32_t n,
                                const uint32_t* params);

/* n numbers uniform between a and b. Rounding can give b itself. */
typedef QlxStatus QlxFloatOutput(StreamState* stream, int32_t n, float* r, float a, float b);
typedef QlxStatus QlxDoubleOutput(StreamState* stream, int32_t n, double* r, double a, double b);

/* n integers of WordBytes bytes each. */
typedef QlxStatus QlxIntegerOutput(StreamState* stream, int32_t n, uint32_t* r);

/* A generator's row. The three outputs continue one sequence, however the calls divide it. */
typedef struct BrngProperties {
  int32_t StateSize; /* bytes of a stream's record, its StreamState included */
  int32_t SeedCount;
  int32_t CanBeZero; /* whether an integer output can be 0 */
  int32_t WordBytes; /* 4, 8 or 16 */
  int32_t BitCount;  /* significant bits of an integer output */
  int32_t reserved;
  QlxInitStream* InitStream;
  QlxFloatOutput* sBRng;
  QlxDoubleOutput* dBRng;
  QlxIntegerOutput* iBRng;
} BrngProperties;

/* The routines of the built-in rows, such as __qlxdBRngMT19937. Each takes only its own streams. */
#define QLX_DECLARE_BRNG(name)                       \
  ZEB_API QlxInitStream __qlxBRng##name##InitStream; \
  ZEB_API QlxFloatOutput __qlxsBRng##name;           \
  ZEB_API QlxDoubleOutput __qlxdBRng##name;          \
  ZEB_API QlxIntegerOutput __qlxiBRng##name

QLX_DECLARE_BRNG(MCG31M1);
QLX_DECLARE_BRNG(R250);
QLX_DECLARE_BRNG(MRG32K3A);
QLX_DECLARE_BRNG(MCG59);
QLX_DECLARE_BRNG(WH);
QLX_DECLARE_BRNG(Sobol);
QLX_DECLARE_BRNG(Niederr);
QLX_DECLARE_BRNG(MT19937);
QLX_DECLARE_BRNG(MT2203);
QLX_DECLARE_BRNG(iAbstract);
QLX_DECLARE_BRNG(dAbstract);
QLX_DECLARE_BRNG(sAbstract);
QLX_DECLARE_BRNG(SFMT19937);
QLX_DECLARE_BRNG(TRNG);
QLX_DECLARE_BRNG(ARS5);
QLX_DECLARE_BRNG(PHILOX4X32X10);

#undef QLX_DECLARE_BRNG

/* Nonzero if the processor has RDRAND, which TRNG needs; AES, which ARS5 needs; vector AES. */
ZEB_API int __qlxCPUisRDRAND(void);
ZEB_API int __qlxCPUisAES(void);
ZEB_API int __qlxCPUisVAES(void);

/* ---- The register of generators ---- */

/* Row r of the first table serves the ids from (r + 1) << 20; the second serves the older ids. */
ZEB_API extern BrngProperties __RegBrngsNew[512];
ZEB_API extern BrngProperties __RegBrngs[279];

/* Adds the caller's generator and returns its id, or a status: QLX_NO_MEMORY if the table is full.
 * No other thread may be using streams or the register meanwhile. */
ZEB_API int32_t __qlxRegisterBrng(const BrngProperties* properties);

/* The number of rows in use in __RegBrngsNew. */
ZEB_API int32_t __qlxGetNumRegBrngs(void);

ZEB_API QlxStatus __qlxGetBrngProperties(int32_t brng, BrngProperties* properties);

/* The table, row and member that an id spells out, whether or not they exist. */
ZEB_API const BrngProperties* __qlxGetBrngBaseOffset(int32_t brng, int32_t* row, int32_t* member);

/* QLX_OK if they exist, else QLX_BAD_GENERATOR. */
ZEB_API QlxStatus __qlxIsBrngValid(const BrngProperties* table, int32_t row, int32_t member);

/* A stream of that generator with a state of zeros, not yet seeded. */
ZEB_API QlxStatus __qlxAllocateStream(StreamState** stream, const BrngProperties* table,
                                      uint32_t brng, int32_t row, int32_t member);

/* ---- Chunks: data that is copied, saved and deleted with a stream. Ids 1 to 13 are taken. ---- */

struct StreamChunk {
  uint32_t id;
  uint32_t size; /* in bytes */
  void* data;
  StreamChunk* next;
  uint64_t key[2]; /* zero if the stream owns the data, else the key of its shared entry */
};

/* Puts a chunk first in the list; the stream takes over `data`, a block of the core library's.
 * With a key, which may be null, the data is shared while the shared table has room. If the table
 * knows the key already, the chunk gets the table's data and `data` stays the caller's, as it does
 * after QLX_NO_MEMORY. */
ZEB_API QlxStatus __qlxAddChunk(StreamState* stream, uint32_t id, const uint64_t* key, void* data,
                                uint32_t size);

/* The data of the first chunk with that id, or null. */
ZEB_API void* __qlxSearchChunk(const StreamState* stream, uint32_t id);

ZEB_API uint32_t __qlxGetNumChunks(const StreamState* stream);
ZEB_API void __qlxDeleteChunksById(StreamState* stream, uint32_t id);
ZEB_API void __qlxDeleteChunks(StreamState* stream);

/* Adds copies in reverse order. After QLX_NO_MEMORY the destination has no chunks at all. */
ZEB_API QlxStatus __qlxCopyChunks(StreamState* destination, const StreamState* source);

/* ---- The process's table of up to 128 blocks of shared read-only data, for any thread ---- */

/* A pointer to an entry holds only until the table next changes. */
typedef struct GlobRODataTableEntry {
  uint64_t key[2];
  uint32_t references;
  uint32_t size; /* in bytes; 0 for an entry that no chunk made */
  void* data;
} GlobRODataTableEntry;

/* Writes a key that no entry has: the time stamp counter and `value`. */
ZEB_API QlxStatus __qlxGenerateNewGlobalRODataTableEntryId(uint64_t* key, uint64_t value);

/* Adds an entry with one reference, which owns `data`. The key is not checked. */
ZEB_API QlxStatus __qlxCreateGlobRODataTableEntry(GlobRODataTableEntry** entry, const uint64_t* key,
                                                  void* data);

/* QLX_KEY_NOT_FOUND also for a null or zero key. */
ZEB_API QlxStatus __qlxFindGlobRODataTableEntry(GlobRODataTableEntry** entry, const uint64_t* key);

/* Adds a reference and points the chunk at the entry's data; drops a reference, and with the last
 * one the entry and its data. An unknown key changes nothing. */
ZEB_API void __qlxRegisterGlobRODataReference(StreamChunk* chunk, const uint64_t* key);
ZEB_API void __qlxUnregisterGlobRODataReference(const uint64_t* key);

/* ---- The arithmetic of leapfrog and skip-ahead ---- */

/* base^exponent modulo `modulus`, 2^31 - 1 and 2^59. The exponent 0 gives 1. A modulus of 0 stands
 * for 2^32, the one modulus beyond a uint32_t whose residues all fit in one: the arithmetic is then
 * that of 32-bit words, which wrap, so that __qlxiPowMod(5, 3, 0) is 125 and
 * __qlxiPowMod(3, 21, 0) is 3^21 modulo 2^32, 1870418611. */
ZEB_API uint32_t __qlxiPowMod(uint32_t base, uint64_t exponent, uint32_t modulus);
ZEB_API uint32_t __qlxiPowMod2P31M1(uint32_t base, uint64_t exponent);
ZEB_API uint64_t __qlxiPowMod2P59(uint64_t base, uint64_t exponent);

/* Moves v = (x[n-3], x[n-2], x[n-1]) on by `count` steps of the recurrence
 * x[n] = row[0] x[n-1] + row[1] x[n-2] + row[2] x[n-3] modulo `modulus`, 0 standing for 2^32 as in
 * __qlxiPowMod. In the second form the count has nwords words, the least significant first. */
ZEB_API void __qlxiVect3PowMod(uint32_t* v, const uint32_t* row, uint32_t modulus, uint64_t count);
ZEB_API QlxStatus __qlxiVect3PowArrayMod(uint32_t* v, const uint32_t* row, uint32_t modulus,
                                         int32_t nwords, const uint64_t* count);

/* The same modulo 2^32 - 209 and 2^32 - 22853. For each bit k of the count, which still has nwords
 * 64-bit words, table[9 k] begins the 2^k-th power of the step's 3 x 3 matrix, stored by rows. */
ZEB_API void __qlxiVect3PowArrayMod_M1(uint32_t* v, int32_t nwords, const uint32_t* count,
                                       const uint32_t* table);
ZEB_API void __qlxiVect3PowArrayMod_M2(uint32_t* v, int32_t nwords, const uint32_t* count,
                                       const uint32_t* table);

/* x^n modulo a polynomial over GF(2), given by its nterms exponents in ascending order from 0 to
 * `degree`. Bit i of the nwords words at `out` receives the coefficient of x^i. */
ZEB_API QlxStatus __qlxPolyRem(uint64_t n, int32_t degree, int32_t nterms,
                               const uint32_t* exponents, int32_t nwords, uint32_t* out);

/* How a generator that is linear over GF(2) lends its state to a jump. The states are records like
 * its streams, with unset heads. Add and copy may ignore their third argument. */
typedef void QlxJumpZero(StreamState* state);
typedef void QlxJumpAdd(StreamState* sum, const StreamState* term, int32_t unused);
typedef void QlxJumpCopy(StreamState* copy, const StreamState* source, int32_t unused);
typedef void QlxJumpStep(StreamState* state);
/* Gives the stream the state that the jump has reached; k comes from the prologue. */
typedef void QlxJumpStore(StreamState* stream, const StreamState* reached, int32_t k);
/* Skips what the stream has ready. Returns 0 if that was all, else 1 with *n steps still to go. */
typedef int32_t QlxJumpPrologue(StreamState* stream, uint64_t* n, int32_t* k);

/* Skips nskip outputs of such a generator, given its characteristic polynomial as for __qlxPolyRem:
 * by Horner's rule, with scratch for one state, which adds the state once for each set coefficient
 * of the remainder after the first; or by a sliding window, with scratch for 130, which adds 127
 * times to fill a table and then once for each run of eight coefficients that starts with a set
 * one, and so pays for itself on remainders of high degree. */
typedef QlxStatus QlxJump(StreamState* stream, QlxJumpZero* zero, QlxJumpAdd* add,
                          QlxJumpCopy* copy, QlxJumpStep* step, QlxJumpStore* store,
                          QlxJumpPrologue* prologue, uint64_t nskip, int32_t nwords, int32_t degree,
                          int32_t state_size, int32_t nterms, const uint32_t* exponents);
ZEB_API QlxJump __qlx_SkipAheadHorner;
ZEB_API QlxJump __qlx_SkipAheadSWin;

ZEB_END_DECLS

#endif
