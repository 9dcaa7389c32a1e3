#include "geometry/wide_fixed.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace quillmap::geometry::wide {

Fixed fixed_zero(std::size_t fraction_words) {
  return Fixed{std::vector<std::uint32_t>(fraction_words + 1, 0)};
}

Fixed fixed_integer(std::uint32_t value, std::size_t fraction_words) {
  Fixed a = fixed_zero(fraction_words);
  a.words[0] = value;
  return a;
}

bool is_zero(const Fixed& a) {
  for (std::uint32_t w : a.words) {
    if (w != 0) return false;
  }
  return true;
}

int compare(const Fixed& a, const Fixed& b) {
  for (std::size_t k = 0; k < a.words.size(); ++k) {
    if (a.words[k] != b.words[k]) return a.words[k] < b.words[k] ? -1 : 1;
  }
  return 0;
}

void add_to(Fixed& a, const Fixed& b) {
  std::uint64_t carry = 0;
  for (std::size_t k = a.words.size(); k-- > 0;) {
    const std::uint64_t sum = std::uint64_t{a.words[k]} + b.words[k] + carry;
    a.words[k] = static_cast<std::uint32_t>(sum);
    carry = sum >> 32;
  }
}

void subtract_from(Fixed& a, const Fixed& b) {
  std::uint64_t borrow = 0;
  for (std::size_t k = a.words.size(); k-- > 0;) {
    const std::uint64_t take = std::uint64_t{b.words[k]} + borrow;
    borrow = a.words[k] < take ? 1 : 0;
    a.words[k] = static_cast<std::uint32_t>(std::uint64_t{a.words[k]} + (borrow << 32) - take);
  }
}

void double_in_place(Fixed& a) {
  std::uint32_t carry = 0;
  for (std::size_t k = a.words.size(); k-- > 0;) {
    const std::uint32_t w = a.words[k];
    a.words[k] = (w << 1) | carry;
    carry = w >> 31;
  }
}

void add_units(Fixed& a, std::uint64_t units) {
  std::uint64_t carry = units;
  for (std::size_t k = a.words.size(); k-- > 0 && carry != 0;) {
    const std::uint64_t sum = std::uint64_t{a.words[k]} + (carry & 0xffffffffu);
    a.words[k] = static_cast<std::uint32_t>(sum);
    carry = (carry >> 32) + (sum >> 32);
  }
}

void subtract_units(Fixed& a, std::uint64_t units) {
  Fixed b = fixed_zero(a.words.size() - 1);
  add_units(b, units);
  subtract_from(a, b);
}

void multiply_small(Fixed& a, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::size_t k = a.words.size(); k-- > 0;) {
    const std::uint64_t p = std::uint64_t{a.words[k]} * factor + carry;
    a.words[k] = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
}

void divide_small(Fixed& a, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (std::uint32_t& w : a.words) {
    const std::uint64_t current = (remainder << 32) | w;
    w = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
}

Fixed product(const Fixed& a, const Fixed& b) {
  const std::size_t n = a.words.size();
  // Schoolbook on the words in little-endian order: little[m] carries the weight
  // 2^(-32(2n - 2 - m)), so the integer word is little[2n - 2] and little[2n - 1] would
  // overflow it.
  std::vector<std::uint32_t> little(2 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t ai = a.words[n - 1 - i];
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const std::uint64_t t = ai * b.words[n - 1 - j] + little[i + j] + carry;
      little[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    little[i + n] = static_cast<std::uint32_t>(carry);
  }
  Fixed result = fixed_zero(n - 1);
  for (std::size_t k = 0; k < n; ++k) result.words[k] = little[2 * n - 2 - k];
  return result;
}

Fixed truncated(const Fixed& a, std::size_t fraction_words) {
  Fixed result = fixed_zero(fraction_words);
  for (std::size_t k = 0; k <= fraction_words && k < a.words.size(); ++k) {
    result.words[k] = a.words[k];
  }
  return result;
}

Fixed from_double(double value, std::size_t fraction_words) {
  Fixed result = fixed_zero(fraction_words);
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // value = mantissa * 2^exponent; bit b of the mantissa has the weight 2^(b + exponent).
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  const long total_bits = 32 * static_cast<long>(fraction_words);
  for (int b = 0; b < 53; ++b) {
    if (((mantissa >> b) & 1) == 0) continue;
    // Position counted from the integer word's lowest bit downwards: weight 2^-position.
    const long position = -static_cast<long>(b + exponent);
    if (position > total_bits || position < -31) continue;
    const long from_end = total_bits - position;  // bit index from the last word's lowest bit
    const std::size_t word = fraction_words - static_cast<std::size_t>(from_end / 32);
    result.words[word] |= std::uint32_t{1} << (from_end % 32);
  }
  return result;
}

Fixed quotient(Unsigned128 numerator, Unsigned128 denominator, int scale,
               std::size_t fraction_words) {
  Fixed result = fixed_zero(fraction_words);
  const long total_bits = 32 * static_cast<long>(fraction_words);
  // Sets the bit of weight 2^-position, when the precision reaches it.
  auto set_bit = [&](long position) {
    if (position > total_bits) return;
    const long from_end = total_bits - position;
    const std::size_t word = fraction_words - static_cast<std::size_t>(from_end / 32);
    result.words[word] |= std::uint32_t{1} << (from_end % 32);
  };
  Unsigned128 remainder = numerator;
  if (remainder >= denominator) {
    set_bit(-scale);
    remainder -= denominator;
  }
  for (long b = 1; b - scale <= total_bits && remainder != 0; ++b) {
    remainder <<= 1;
    if (remainder >= denominator) {
      set_bit(b - scale);
      remainder -= denominator;
    }
  }
  return result;
}

double nearest_double(const Fixed& a) {
  std::size_t first = 0;
  while (first < a.words.size() && a.words[first] == 0) ++first;
  if (first == a.words.size()) return 0.0;
  auto word = [&](std::size_t k) { return k < a.words.size() ? a.words[k] : 0u; };
  // The leading 96 bits from the first non-zero word, shifted so that the leading one is the
  // top bit of `top`.
  const int lead = std::countl_zero(a.words[first]);
  std::uint64_t top = (std::uint64_t{word(first)} << 32) | word(first + 1);
  const std::uint32_t third = word(first + 2);
  if (lead != 0) top = (top << lead) | (third >> (32 - lead));
  bool sticky = lead == 0 ? third != 0 : (third << lead) != 0;
  for (std::size_t k = first + 3; k < a.words.size() && !sticky; ++k) sticky = a.words[k] != 0;
  std::uint64_t mantissa = top >> 11;
  const bool round_bit = ((top >> 10) & 1) != 0;
  sticky = sticky || (top & 0x3ff) != 0;
  if (round_bit && (sticky || (mantissa & 1) != 0)) ++mantissa;
  // The leading one has the weight 2^(31 - lead - 32 * first); the mantissa's last bit is 52
  // places below it.
  const int exponent = 31 - lead - 32 * static_cast<int>(first) - 52;
  return std::ldexp(static_cast<double>(mantissa), exponent);
}

Approximation arc_tangent_of_ratio(std::uint32_t p, std::uint32_t q, std::size_t fraction_words) {
  // atan(p/q) = sum over m >= 0 of a_m, with a_0 = pq / (p^2 + q^2) and
  // a_m = a_(m-1) * p^2 / (p^2 + q^2) * 2m / (2m + 1). Each step multiplies the error carried
  // from the term before by less than 1/2 and truncates twice, so no term is more than 4 units
  // off; once a term is zero, the rest of the true series adds less than 8 units.
  const std::uint32_t p2 = p * p;
  const std::uint32_t sum_of_squares = p2 + q * q;
  Fixed term = fixed_integer(p * q, fraction_words);
  divide_small(term, sum_of_squares);
  Fixed total = term;
  std::uint64_t terms = 1;
  for (std::uint32_t m = 1; !is_zero(term); ++m) {
    multiply_small(term, p2);
    divide_small(term, sum_of_squares);
    multiply_small(term, 2 * m);
    divide_small(term, 2 * m + 1);
    add_to(total, term);
    ++terms;
  }
  return Approximation{total, 4 * terms + 8};
}

Approximation half_pi(std::size_t fraction_words) {
  Approximation fifth = arc_tangent_of_ratio(1, 5, fraction_words);
  const Approximation small = arc_tangent_of_ratio(1, 239, fraction_words);
  multiply_small(fifth.value, 8);
  Fixed twice_small = small.value;
  double_in_place(twice_small);
  subtract_from(fifth.value, twice_small);
  return Approximation{fifth.value, 8 * fifth.error_units + 2 * small.error_units};
}

}  // namespace quillmap::geometry::wide
