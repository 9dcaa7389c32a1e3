// The two ways a number is written: into the document, and into the machine reader's messages,
// which show a floating-point value in the shortest form (format/value_description.cpp). Both the
// reader and the drawing use it, and it needs nothing but the standard library.
#pragma once

#include <cstddef>
#include <string>

namespace quillmap::text {

// Exactly two decimals, rounded from the exact binary value, ties to even; never an
// exponent; the sign of negative zero is kept. NaN is "NaN", infinities "inf"/"-inf".
void append_two_decimals(std::string& out, double value);
std::string two_decimals(double value);

// The shortest digits that read back as the same double, positional, no exponent,
// no decimal point for integral values ("45", "0.1", "-0").
void append_shortest(std::string& out, double value);
std::string shortest(double value);

// The longest text either rule can give: the largest double written out in full takes
// 309 digits, plus a sign and the decimals.
inline constexpr std::size_t kNumberTextCapacity = 400;

// The same two rules written straight into a buffer with at least kNumberTextCapacity
// bytes free; each returns the end of what it wrote. These are what the document
// renderer uses, so that a number costs no string growth checks of its own.
char* write_two_decimals(char* out, double value);
char* write_shortest(char* out, double value);

// The general formatter both rules fall back on; kept callable so the fast paths can be
// checked against it value by value.
char* write_two_decimals_reference(char* out, double value);
char* write_shortest_reference(char* out, double value);

}  // namespace quillmap::text
