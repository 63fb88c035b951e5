#include "support/stated_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace zeb::test {
namespace {

struct Header {
  std::string_view name, text;
};

// The public headers, built into the program, so that the DLL's tests read them too.
constexpr Header kHeaders[] = {
#include "support/header_texts.h"
};

// The text of the header's comments, each line without its leading " * ", all spaces single.
std::string comments_of(std::string_view text) {
  std::string joined;
  for (size_t start = text.find("/*"); start != std::string_view::npos;
       start = text.find("/*", start)) {
    const size_t end = text.find("*/", start);
    const std::string body(text.substr(start + 2, end - start - 2));
    joined += std::regex_replace(body, std::regex(R"((^|\n)\s*\*(?!/) ?)"), "$1") + " ";
    start = end;
  }
  return std::regex_replace(joined, std::regex(R"(\s+)"), " ");
}

// `words` as a pattern: its text literally, each {} a number.
std::regex pattern_of(std::string_view words) {
  const std::string literal =
      std::regex_replace(std::string(words), std::regex(R"([.^$|()\[\]*+?\\{}])"), "\\$&");
  return std::regex(
      std::regex_replace(literal, std::regex(R"(\\\{\\\})"), "([0-9]+(?:\\.[0-9]+)?)"));
}

// The numbers for the marks in `words`, where `text` holds them once.
std::vector<double> stated_in(const std::string& text, std::string_view words,
                              std::string_view where) {
  const size_t marks = std::count(words.begin(), words.end(), '{');
  std::vector<double> figures(marks, std::nan(""));
  const std::regex pattern = pattern_of(words);
  const auto found = std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                   std::sregex_iterator());
  std::smatch match;
  if (found != 1 || !std::regex_search(text, match, pattern)) {
    ADD_FAILURE() << where << " does not state \"" << words << "\" once";
    return figures;
  }
  for (size_t i = 0; i < marks; ++i) figures[i] = std::stod(match[i + 1]);
  return figures;
}

}  // namespace

std::vector<double> stated_in_header(std::string_view header, std::string_view words) {
  for (const Header& each : kHeaders) {
    if (each.name == header) return stated_in(comments_of(each.text), words, header);
  }
  return stated_in("", words, header);
}

std::vector<double> stated_on_page(std::string_view page, std::string_view words) {
  std::ifstream file(std::string(ZEB_SOURCE_DIR "/") + std::string(page));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return stated_in(std::regex_replace(text, std::regex(R"(\s+)"), " "), words, page);
}

}  // namespace zeb::test
