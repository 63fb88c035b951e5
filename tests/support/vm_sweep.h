// The long form of the accuracy tests, which ./dev sweep runs.
#pragma once

#include <map>

#include "support/vm_accuracy.h"

namespace zeb::test {

using RowsByName = std::map<std::string, std::vector<AccuracyRow>>;

// Holds a function to its rows, also in flush mode: one of a single float on large samples and on
// every float, any other densely. Prints its largest errors.
void sweep(const RowsByName& all_rows, const std::string& name);

// Prints a line of JSON for each directed rounding of the caller's, which tools/reports/rounding.py
// records: the function's largest error in each form over its rows, at `samples` arguments a
// region of each row and of its regions for directed roundings and by a climb from the worst of
// each form, and where it was found.
void print_rounded_errors(const std::vector<AccuracyRow>& rows, int samples);

// Prints, for each element, a line "dExp at (0x1.62p+9)" and the line of its errors in every form
// that the sweep prints of its largest, "dExp ulp: LA 0.51 HA 0.5 ...", the element judged by the
// first row that judges it: tools/reports/accuracy.py --restate reads them at the arguments that
// the kernels' files state.
void print_errors_at(const std::vector<AccuracyRow>& rows, const std::vector<Numbers>& elements);

// The line of form `form`'s worst error and element that the sweep prints, and
// tools/reports/accuracy.py reads for the page's worst arguments and the cases it advises: "dExp
// worst HA 0.5012 at (0x1.62p+9)", the error whole, as shortest() gives it, and then ", raised by
// the aimed search from " the error that the pieces found, where that is less.
std::string worst_line(const std::string& name, size_t form, double error, const Numbers& element,
                       double of_pieces);

// The numbers from `from` to `to` (of one sign, by magnitude) that number k of `element` takes
// where the results lie in another binade, or have another sign, than at the number before, as
// the dense sweep finds them to aim at: up to 256 of them, in increasing order of magnitude.
std::vector<double> binade_edges(const Function& f, const Numbers& element, int k, double from,
                                 double to);

// Elements that the dense sweep draws beside switch s of a row, `per_piece` from each of its
// pieces: at the switch, unless the row leaves it to others, and at binades of the distance from it
// on both sides, of both signs where the row draws them.
Numbers beside_switch(const AccuracyRow& row, size_t s, int per_piece);

}  // namespace zeb::test
