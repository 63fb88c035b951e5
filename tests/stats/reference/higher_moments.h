// Written by tests/stats/reference/higher_moments.py, which says how: the skewness and
// kurtosis of each reference set's decimals, and of the doubles and floats nearest to them,
// found in exact rational arithmetic, to 20 digits.
#pragma once

namespace zeb::test {

struct HigherMoments {
  const char* set;
  const char* skewness;
  const char* kurtosis;
  const char* double_skewness;
  const char* double_kurtosis;
  const char* float_skewness;
  const char* float_kurtosis;
};

// Each set's skewness and kurtosis: of the decimals, the doubles and the floats.
// clang-format off
inline constexpr HigherMoments kHigherMoments[] = {
    {"Lew",
     "-0.049850069506926822160", "-1.5038347910802315455",
     "-0.049850069506926822160", "-1.5038347910802315455",
     "-0.049850069506926822160", "-1.5038347910802315455"},
    {"Lottery",
     "-0.092051200329696558953", "-1.2093229056148531063",
     "-0.092051200329696558953", "-1.2093229056148531063",
     "-0.092051200329696558953", "-1.2093229056148531063"},
    {"Michelso",
     "-0.017986405634716881547", "0.19858627471839491442",
     "-0.017986405634695315856", "0.19858627471847940593",
     "-0.017970795545225281420", "0.19858144100051170775"},
    {"NumAcc1",
     "0", "-2.3333333333333333333",
     "0", "-2.3333333333333333333",
     "0", "-2.3333333333333333333"},
    {"NumAcc2",
     "0", "-2.0009990009990009990",
     "3.3240177144288981357e-18", "-2.0009990009990009990",
     "-1.7845690600610152542e-9", "-2.0009990009990017060"},
    {"NumAcc3",
     "0", "-2.0009990009990009990",
     "1.7427425988538519371e-12", "-2.0009990009990009990",
     "0.00096095377097168051200", "-2.0012077965899899355"},
    {"NumAcc4",
     "0", "-2.0009990009990009990",
     "2.7883881435586633839e-11", "-2.0009990009990009992",
     "NaN", "NaN"},
};
// clang-format on

}  // namespace zeb::test
