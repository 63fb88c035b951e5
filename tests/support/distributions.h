// The distributions and their methods, as zeb/rng.h declares them: a distribution is a name that
// follows _qlxsRng, _qlxdRng or _qlxiRng in the header's declarations, and its methods are the
// words QLX_<NAME>_<METHOD> of the header's enum of method words, in their order. A distribution
// that has no words there has the one method DEFAULT, QLX_METHOD_DEFAULT. The tests take every
// distribution's methods from here, so that a method added to the header is drawn from, and
// checked on the pages, wherever they draw from its distribution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace zeb::test {

struct Method {
  std::string name;  // INVERSE for QLX_GAUSSIAN_INVERSE
  i32 word;
};

struct Distribution {
  std::string name;    // Gaussian, as in _qlxdRngGaussian
  bool real, integer;  // whether it has entries of float and double, or of integers
  std::vector<Method> methods;
};

const std::vector<Distribution>& distributions();

// The distribution of that name; a test failure, and one of no methods, where the header has none.
const Distribution& distribution(std::string_view name);

// The words of the distribution's methods, in their order.
std::vector<i32> method_words(std::string_view distribution_name);

// The names of the distribution's methods that rng.h gives words, which the pages name, in their
// order: none where it has the one method DEFAULT.
std::vector<std::string> named_methods(const Distribution& distribution);

// The distribution's methods that `named` names, in their order, or all of them where it names
// none, as a row of a page gives them.
std::vector<Method> methods_of_row(const Distribution& distribution,
                                   const std::vector<std::string>& named);

// The code spans of a text that are methods' names by their form, in capitals, in their order:
// {"EXACT"} of "`EXACT`, λ < 27".
std::vector<std::string> method_names_in(std::string_view text);

// A word one above every method's of the distribution, which it has no method for.
i32 word_past_methods(std::string_view distribution_name);

}  // namespace zeb::test
