// Non-negative fixed-point numbers of any precision, for the slow paths of the correctly
// rounded sine, cosine and arc tangent: a few hundred bits almost always, more when a value
// lies very near a rounding boundary. Every operation either is exact or truncates, so its
// error is below one unit of the last word; callers add those units up into an error bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmap::geometry::wide {

// Every compiler the program is built with has it (GCC and Clang, for x86-64, WebAssembly and
// mingw-w64); it only holds exact integers here.
__extension__ typedef unsigned __int128 Unsigned128;

// words[0] is the integer part; words[k] for k >= 1 carries the weight 2^(-32k). One unit is
// the weight of the last word, 2^(-32 * (words.size() - 1)).
struct Fixed {
  std::vector<std::uint32_t> words;
};

// Zero, or a small integer, with `fraction_words` words after the point.
Fixed fixed_zero(std::size_t fraction_words);
Fixed fixed_integer(std::uint32_t value, std::size_t fraction_words);

bool is_zero(const Fixed& a);
// -1, 0 or 1 as a is below, equal to or above b (the same size).
int compare(const Fixed& a, const Fixed& b);

// In place, exact: a + b, a - b (for a >= b), 2a, a + units and a - units (units of the last
// word, for a >= units), a times a small integer (the result must stay below 2^32).
void add_to(Fixed& a, const Fixed& b);
void subtract_from(Fixed& a, const Fixed& b);
void double_in_place(Fixed& a);
void add_units(Fixed& a, std::uint64_t units);
void subtract_units(Fixed& a, std::uint64_t units);
void multiply_small(Fixed& a, std::uint32_t factor);

// a / divisor, truncated: less than one unit below the exact quotient.
void divide_small(Fixed& a, std::uint32_t divisor);

// a * b (the same size), truncated: less than one unit below the exact product.
Fixed product(const Fixed& a, const Fixed& b);

// The first `fraction_words` words after the point: less than one unit below a.
Fixed truncated(const Fixed& a, std::size_t fraction_words);

// The exact value of a non-negative double, truncated to `fraction_words` words after the
// point (exact when its last bit has a weight of at least one unit).
Fixed from_double(double value, std::size_t fraction_words);

// numerator / denominator times 2^scale, truncated, for integers below 2^120 with numerator <
// 2 * denominator and scale <= 0: the quotients the arc tangent takes from its integers.
Fixed quotient(Unsigned128 numerator, Unsigned128 denominator, int scale,
               std::size_t fraction_words);

// The double nearest to a (ties to even), for a value between 2^-900 and 2^31.
double nearest_double(const Fixed& a);

// A value and a bound, in units, on how far it may lie from the one it stands for.
struct Approximation {
  Fixed value;
  std::uint64_t error_units;
};

// atan(p / q) for 0 < p <= q and p^2 + q^2 < 2^31, by Euler's series, whose terms are all
// positive and shrink at least twofold.
Approximation arc_tangent_of_ratio(std::uint32_t p, std::uint32_t q, std::size_t fraction_words);

// pi / 2, by Machin's formula pi / 4 = 4 atan(1/5) - atan(1/239).
Approximation half_pi(std::size_t fraction_words);

}  // namespace quillmap::geometry::wide
