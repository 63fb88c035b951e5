#include "support/stated_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zeb::test {
namespace {

struct Header {
  std::string_view name, text;
};

// The public headers, built into the program, so that the DLL's tests read them too.
constexpr Header kHeaders[] = {
#include "support/header_texts.h"
};

// The text with every run of white space made one space.
std::string single_spaced(std::string_view text) {
  std::string spaced;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c));
    if (!space)
      spaced += c;
    else if (spaced.empty() || spaced.back() != ' ')
      spaced += ' ';
  }
  return spaced;
}

// The text of the header's comments, each line without its leading " * ", all spaces single.
std::string comments_of(std::string_view text) {
  std::string joined;
  for (size_t start = text.find("/*"); start != std::string_view::npos;
       start = text.find("/*", start)) {
    const size_t end = text.find("*/", start + 2);
    std::string_view body = text.substr(start + 2, end - start - 2);
    while (!body.empty()) {
      std::string_view line = body.substr(0, body.find('\n'));
      body.remove_prefix(std::min(body.size(), line.size() + 1));
      line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
      if (line.starts_with('*')) line.remove_prefix(line.starts_with("* ") ? 2 : 1);
      joined.append(line).append(" ");
    }
    start = end;
  }
  return single_spaced(joined);
}

// Where a number, digits with perhaps a point and more digits, that starts at `at` ends, or
// npos where none starts there.
size_t number_end(std::string_view text, size_t at) {
  const auto digits_from = [&](size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  const size_t whole = digits_from(at);
  if (whole == at) return std::string_view::npos;
  const bool fraction = whole + 1 < text.size() && text[whole] == '.' &&
                        std::isdigit(static_cast<unsigned char>(text[whole + 1]));
  return fraction ? digits_from(whole + 1) : whole;
}

// The numbers that stand for the marks {} where `words` stand in `text` at `at`, and where
// they end; no numbers where they do not stand there.
std::pair<std::vector<double>, size_t> words_at(std::string_view text, std::string_view words,
                                                size_t at) {
  std::vector<double> numbers;
  for (size_t mark = words.find("{}");; mark = words.find("{}")) {
    const std::string_view literal = words.substr(0, mark);
    if (text.substr(at, literal.size()) != literal) return {};
    at += literal.size();
    if (mark == std::string_view::npos) return {numbers, at};
    const size_t end = number_end(text, at);
    if (end == std::string_view::npos) return {};
    numbers.push_back(std::stod(std::string(text.substr(at, end - at))));
    at = end;
    words.remove_prefix(mark + 2);
  }
}

// The numbers for the marks in `words`, where `text` holds them once.
std::vector<double> stated_in(std::string_view text, std::string_view words,
                              std::string_view where) {
  const size_t marks = std::count(words.begin(), words.end(), '{');
  std::vector<double> figures(marks, std::nan(""));
  int found = 0;
  for (size_t at = 0; at < text.size();) {
    auto [numbers, end] = words_at(text, words, at);
    if (end == 0) {
      ++at;
      continue;
    }
    if (++found == 1) figures = numbers;
    at = end;
  }
  if (found != 1) {
    ADD_FAILURE() << where << " does not state \"" << words << "\" once";
    return std::vector<double>(marks, std::nan(""));
  }
  return figures;
}

}  // namespace

std::vector<std::string> code_spans(std::string_view text) {
  std::vector<std::string> spans;
  for (size_t open = text.find('`'); open != std::string_view::npos;) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    spans.emplace_back(text.substr(open + 1, close - open - 1));
    open = text.find('`', close + 1);
  }
  return spans;
}

std::string_view header_text(std::string_view header) {
  for (const Header& each : kHeaders) {
    if (each.name == header) return each.text;
  }
  ADD_FAILURE() << "include/zeb has no header " << header;
  return {};
}

std::string header_comments(std::string_view header) { return comments_of(header_text(header)); }

std::vector<double> stated_in_header(std::string_view header, std::string_view words) {
  return stated_in(header_comments(header), words, header);
}

std::string page_text(std::string_view page) {
  std::ifstream file(std::string(ZEB_SOURCE_DIR "/") + std::string(page));
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<std::string>> table_on_page(std::string_view page, std::string_view head) {
  std::istringstream text(page_text(page));
  std::vector<std::vector<std::string>> table;
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (line == head) {
      inside = true;
    } else if (inside && !line.starts_with("|")) {
      break;
    } else if (inside && !line.starts_with("|---")) {
      std::vector<std::string> cells;
      std::istringstream row(line.substr(2, line.size() - 4));
      for (std::string cell; std::getline(row, cell, '|');) {
        cells.push_back(cell.substr(cell.starts_with(' '),
                                    cell.size() - cell.starts_with(' ') - cell.ends_with(' ')));
      }
      table.push_back(cells);
    }
  }
  EXPECT_FALSE(table.empty()) << page << " has no table headed " << head;
  return table;
}

double number_in_cell(std::string_view cell) {
  // The exponent's digits and minus sign as the pages write them, superscript or not.
  static const std::vector<std::pair<std::string, std::string>> kSpelled = {
      {"·10", "e"}, {"−", "-"}, {"⁻", "-"}, {"⁰", "0"}, {"¹", "1"}, {"²", "2"}, {"³", "3"},
      {"⁴", "4"},   {"⁵", "5"}, {"⁶", "6"}, {"⁷", "7"}, {"⁸", "8"}, {"⁹", "9"}};
  std::string plain(cell);
  // A power of ten alone, "10⁴".
  if (plain.starts_with("10") && plain.size() > 2 && static_cast<unsigned char>(plain[2]) >= 0x80)
    plain.replace(0, 2, "1e");
  for (const auto& [spelled, meant] : kSpelled) {
    for (size_t at = plain.find(spelled); at != std::string::npos; at = plain.find(spelled, at))
      plain.replace(at, spelled.size(), meant);
  }
  size_t end = 0;
  double value = NAN;
  try {
    value = std::stod(plain, &end);
  } catch (const std::logic_error&) {
    return NAN;
  }
  return end == plain.size() ? value : NAN;
}

std::vector<double> stated_on_page(std::string_view page, std::string_view words) {
  return stated_in(single_spaced(page_text(page)), words, page);
}

}  // namespace zeb::test
