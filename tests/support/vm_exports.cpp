/*
 * Expands one generated list of functions twice: first to check at compile time that each function
 * without a strided form is a selection copy, then to build the table that tests loop over. The
 * comparison below it is separate, and turns differences between two maps of forms into test
 * failures.
 */
#include "support/vm_exports.h"

#include <gtest/gtest.h>

namespace zeb::test {

// vm_functions.h, which the build writes from the public headers, lists every vector function. The
// only ones without a strided form are the copies of Pack and Unpack, whose tests are their own.
#define X(name, la, ep)
#define UNIT_ONLY(name, la, ep)                                                             \
  static_assert(                                                                            \
      kCopiesBySelection<std::remove_pointer_t<                                             \
          std::remove_cv_t<std::remove_extent_t<decltype(zeb_arq_kernel_##name##_ttab)>>>>, \
      #name                                                                                 \
      " is without a strided form, and no copy such as Pack and Unpack, "                   \
      "whose tests are their own: the tests need a place for it");
#include "support/vm_functions.h"
#undef X
#undef UNIT_ONLY

// In the slots' order LA, HA, EP, since listed() puts these in arrays that the slot indexes.
#define ENTRIES(name, la, ep) _arq##name##_##la, _arq##name##_HA, _arq##name##_##ep
#define X(name, la, ep)                                                                        \
  listed<ENTRIES(name, la, ep), ENTRIES(name##I, la, ep)>(#name, zeb_arq_kernel_##name##_ttab, \
                                                          zeb_arq_kernel_##name##I_ttab),
#define UNIT_ONLY(name, la, ep)

const std::vector<Function>& exported_vector_functions() {
  // Built on the first call and kept, so references to its elements stay valid.
  static const std::vector<Function> functions = {
#include "support/vm_functions.h"
  };
  return functions;
}

void expect_as_listed(
    const std::map<std::string, std::string>& found,
    const std::map<std::string, std::string>& listed, const std::string& does,
    const std::string& list,
    const std::function<std::string(const std::string&, const std::string&)>& mend) {
  // operator[] leaves the missing side empty, so a name in only one map is still compared: " LA"
  // against "" fails, while empty forms equal an absent name.
  std::map<std::string, std::pair<std::string, std::string>> both;
  for (const auto& [name, forms] : found) both[name].first = forms;
  for (const auto& [name, forms] : listed) both[name].second = forms;
  for (const auto& [name, forms] : both) {
    const auto& [in_fact, as_listed] = forms;
    // Compares text, so " LA HA" and " HA LA" differ: both sides need the same order.
    if (in_fact == as_listed) continue;
    ADD_FAILURE() << name << " " << does << " in the forms"
                  << (in_fact.empty() ? " (none)" : in_fact) << ", where " << list
                  << " names it in the forms" << (as_listed.empty() ? " (none)" : as_listed) << ": "
                  << mend(name, in_fact) << ".";
  }
}

}  // namespace zeb::test
