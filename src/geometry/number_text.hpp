// The two ways a number is written into the document.
#pragma once

#include <string>

namespace quillmap::geometry {

// Exactly two decimals, rounded from the exact binary value, ties to even; never an
// exponent; the sign of negative zero is kept. NaN is "NaN", infinities "inf"/"-inf".
void append_two_decimals(std::string& out, double value);
std::string two_decimals(double value);

// The shortest digits that read back as the same double, positional, no exponent,
// no decimal point for integral values ("45", "0.1", "-0").
void append_shortest(std::string& out, double value);
std::string shortest(double value);

}  // namespace quillmap::geometry
