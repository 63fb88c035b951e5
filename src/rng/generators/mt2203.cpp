// MT2203: a set of Mersenne twisters of period 2^2203 - 1 with distinct characteristic polynomials.
#include "rng/generators/mt2203_members.h"
#include "rng/registry.h"

namespace zeb::rng {
namespace {

constexpr i32 kWords = 69;
using Mt2203 = Twister<kWords, 34, 5, 12>;

struct MT2203State : StreamState {
  Window<kWords> window;
  Mt2203 twister;
  u32 reserved;

  void seed(Seeds seeds) {
    Mt2203::seed(window, key_from(seeds));
    twister = {MT2203Params[registration(this).member]};
  }

  // Seeding takes the parameters of the stream's member, and a stream of another member that is
  // given this state draws as this one does.
  bool is_sound() const {
    const TwisterMember& parameters = twister;
    return window.is_sound() && Mt2203::holds_a_state(window) &&
           std::ranges::find(MT2203Params, parameters) != std::end(MT2203Params);
  }

  void integers(i32 n, u32* r) { twister.integers(window, n, r); }

  // The words count from a, but are measured from the middle of the interval.
  template <class T>
  void uniform(i32 n, T* r, T a, T b) {
    const auto scaling = about_midpoint<double>(a, b);
    twister.generate(window, n, r, [=](u32x4 w, T* four) { scaling(w - 0x80000000, four); });
  }
};

}  // namespace

ZEB_RNG_GENERATOR(MT2203, MT2203State)

}  // namespace zeb::rng
