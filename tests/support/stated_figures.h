// The figures that the public headers' comments and the pages state, read from where they stand: a
// test that measures one takes its bound from here, so that it fails where the code no longer meets
// the figure and where the text no longer states it in the same words. tools/reports/stated.py
// counts such a figure as held on the pages that give it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeb::test {

// The numbers that stand for the marks {} in `words`, as the comments of include/zeb/`header` give
// them once, their lines joined by single spaces: stated_in_header("vm.h", "about {} bits in
// double") is {34}. A test failure, and NaNs, where the words are not there exactly once.
std::vector<double> stated_in_header(std::string_view header, std::string_view words);

// The same of a page of the checkout, by its path from the root: stated_on_page(
// "docs/statistics.md", "keeps fewer than {} digits").
std::vector<double> stated_on_page(std::string_view page, std::string_view words);

// The text of a page of the checkout, by its path from the root, for a test that reads its tables.
std::string page_text(std::string_view page);

// The rows of the page's table that the line `head` heads, each as its cells without the spaces
// around them; a test failure where the page has no such table.
std::vector<std::vector<std::string>> table_on_page(std::string_view page, std::string_view head);

// A number as the pages' tables give it: "52", "0.27", "3.1·10⁴", "10⁶", "1.8e−7"; NaN for other
// text.
double number_in_cell(std::string_view cell);

// What stands between backticks in a text, such as a cell of a table: {"Gaussian", "Lognormal"} of
// "`Gaussian`, `Lognormal`".
std::vector<std::string> code_spans(std::string_view text);

// The whole text of include/zeb/`header`, for a test that reads its declarations.
std::string_view header_text(std::string_view header);

// The comments of include/zeb/`header`, their lines joined by single spaces, for a test that holds
// words that are no decimal figures, such as hexadecimal numbers.
std::string header_comments(std::string_view header);

}  // namespace zeb::test
