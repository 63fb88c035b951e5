/*
 * Parses the text of rng.h into a list of distributions and answers queries from it. The
 * declarations are read first, because the enum's method words are then matched to the names found
 * there. The list is built once, at the first call of distributions(), and lookups by name go
 * through distribution(). A method word that cannot be placed or read is recorded as a test
 * failure and skipped, so that parsing goes on to the next.
 */
#include "support/distributions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <ranges>
#include <utility>

#include "support/stated_figures.h"
#include "zeb/rng.h"

namespace zeb::test {
namespace {

bool same_letters(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b,
                            [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// The distributions of the declarations `ZEB_API QlxStatus _qlx?Rng<Name>(`, in the header's order.
std::vector<Distribution> declared(std::string_view header) {
  constexpr std::string_view kEntry = "ZEB_API QlxStatus _qlx";
  std::vector<Distribution> found;
  for (size_t at = header.find(kEntry); at != std::string_view::npos;
       at = header.find(kEntry, at + 1)) {
    const std::string_view rest = header.substr(at + kEntry.size());
    // In "dRngGaussian(", the type letter is at 0, "Rng" at 1 and the name runs from 4 to the
    // parenthesis at 12, which gives "Gaussian".
    if (rest.substr(1, 3) != "Rng") continue;
    const std::string name(rest.substr(4, rest.find('(') - 4));
    auto known = std::ranges::find(found, name, &Distribution::name);
    // Declarations that differ only in the type letter share one entry, placed where the name
    // first appears. The iterator is taken anew from insert, since growth of the vector
    // invalidates the old one.
    if (known == found.end()) known = found.insert(found.end(), {name, false, false, {}});
    (rest[0] == 'i' ? known->integer : known->real) = true;
  }
  return found;
}

// The enum after the comment "Method words.", without its comments.
std::string method_words(std::string_view header) {
  const size_t start = header.find("{", header.find("/* Method words. */"));
  const std::string_view words = header.substr(start + 1, header.find("};", start) - start - 1);
  std::string plain;
  for (size_t at = 0; at < words.size();) {
    // After the last comment the search gives npos; substr then clamps the length to the rest of
    // the text, and the loop ends.
    const size_t comment = words.find("/*", at);
    plain.append(words.substr(at, comment - at));
    at = comment == std::string_view::npos ? words.size() : words.find("*/", comment) + 2;
  }
  return plain;
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \n");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \n") + 1 - first));
}

// The number that a word `QLX_<NAME>_<METHOD> = value` gives, or a failure naming the word where it
// gives none that the tests can read, as a word whose value the compiler counts on from the last.
std::optional<i32> stated_value(std::string_view word) {
  const size_t equals = word.find(" = ");
  const std::string value(equals == std::string_view::npos ? "" : word.substr(equals + 3));
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 0);
  // An empty value has to be ruled out by itself: strtol reads nothing from it and leaves end at
  // the terminator, as after a complete number. Base 0 also takes hexadecimal, and octal after a
  // leading 0.
  if (!value.empty() && *end == '\0') return i32(number);
  ADD_FAILURE() << "rng.h gives the method word " << word.substr(0, equals)
                << " no number of its own: write `= value` beside it, as beside the others";
  return std::nullopt;
}

// The words of the header's enum of methods, each given to the distribution whose name follows
// QLX_, and DEFAULT to a distribution that has none. A distribution with words has one for 0.
void add_methods(std::string_view header, std::vector<Distribution>& found) {
  const std::string words = method_words(header);
  for (size_t at = 0; at < words.size();) {
    // The last word may have no comma after it, so its end is the end of the text; a comma after
    // the last word leaves an empty word, skipped below.
    const size_t end = std::min(words.find(',', at), words.size());
    const std::string word = trimmed(std::string_view(words).substr(at, end - at));
    at = end + 1;
    if (word.empty()) continue;
    // In "QLX_GAUSSIAN_INVERSE = 1", owner_end is 12 and name_end 20, so the owner is GAUSSIAN and
    // the method INVERSE. The owner stops at the first underscore after QLX_, and is compared
    // without regard to case.
    const size_t name_end = word.find(' '), owner_end = word.find('_', 4);
    const std::string owner = word.substr(4, owner_end - 4);
    // A word that begins QLX_METHOD_ belongs to no single distribution; it is passed over before
    // the search, which would report it as a failure.
    if (owner == "METHOD") continue;
    const auto distribution = std::ranges::find_if(
        found, [&](const Distribution& each) { return same_letters(each.name, owner); });
    if (distribution == found.end()) {
      ADD_FAILURE() << "rng.h gives the method word " << word << " to no distribution";
      continue;
    }
    if (const std::optional<i32> value = stated_value(word)) {
      distribution->methods.push_back(
          {word.substr(owner_end + 1, name_end - owner_end - 1), *value});
    }
  }
  for (Distribution& each : found) {
    // This waits until the whole enum is read, as only then is it known which distributions got no
    // words.
    if (each.methods.empty()) each.methods.push_back({"DEFAULT", QLX_METHOD_DEFAULT});
    EXPECT_TRUE(std::ranges::count(each.methods, QLX_METHOD_DEFAULT, &Method::word))
        << "rng.h gives " << each.name << " no method word of the default, 0";
  }
}

std::vector<Distribution> read_header() {
  const std::string_view header = header_text("rng.h");
  std::vector<Distribution> found = declared(header);
  EXPECT_FALSE(found.empty()) << "rng.h declares no distribution";
  add_methods(header, found);
  return found;
}

}  // namespace

const std::vector<Distribution>& distributions() {
  static const std::vector<Distribution> list = read_header();
  return list;
}

const Distribution& distribution(std::string_view name) {
  const auto found = std::ranges::find(distributions(), name, &Distribution::name);
  if (found != distributions().end()) return *found;
  ADD_FAILURE() << "rng.h declares no distribution " << name;
  // Static, so that the reference returned stays valid after the call.
  static const Distribution none = {};
  return none;
}

std::vector<i32> method_words(std::string_view distribution_name) {
  std::vector<i32> words;
  for (const Method& method : distribution(distribution_name).methods) words.push_back(method.word);
  return words;
}

std::vector<std::string> named_methods(const Distribution& distribution) {
  std::vector<std::string> names;
  for (const Method& method : distribution.methods) {
    if (method.name != "DEFAULT") names.push_back(method.name);
  }
  return names;
}

std::vector<Method> methods_of_row(const Distribution& distribution,
                                   const std::vector<std::string>& named) {
  std::vector<Method> methods;
  for (const Method& method : distribution.methods) {
    // A name in `named` that matches no method adds nothing, and the order is that of the
    // distribution, not of `named`.
    if (named.empty() || std::ranges::count(named, method.name)) methods.push_back(method);
  }
  return methods;
}

std::vector<std::string> method_names_in(std::string_view text) {
  std::vector<std::string> names;
  for (std::string& span : code_spans(text)) {
    const auto capital = [](char c) { return std::isupper(c) || std::isdigit(c) || c == '_'; };
    // The test for an empty span is needed because all_of holds for an empty range.
    if (!span.empty() && std::ranges::all_of(span, capital)) names.push_back(std::move(span));
  }
  return names;
}

i32 word_past_methods(std::string_view distribution_name) {
  const std::vector<Method>& methods = distribution(distribution_name).methods;
  // max needs a non-empty range, and an unknown distribution has no methods. With words 0, 1 and 2
  // the result is 3.
  return methods.empty() ? 0 : std::ranges::max(methods, {}, &Method::word).word + 1;
}

}  // namespace zeb::test
