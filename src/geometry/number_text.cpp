#include "geometry/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <string_view>
#include <cstdint>

namespace quillmap::geometry {

namespace {

// 1.8e308 written out in full takes 309 digits; leave room for sign and decimals.
constexpr std::size_t kBufferSize = 400;

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Two decimals straight from the binary value m * 2^e, for the magnitudes a drawing uses: the
// value in hundredths is m * 100 / 2^-e, rounded ties-to-even in integers, so it is exact and
// skips the general formatter, which dominates the time to write a large document.
bool append_two_decimals_fast(std::string& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const auto biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased_exponent == 0x7ff) return false;
  const std::uint64_t mantissa =
      biased_exponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int exponent = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;

  std::uint64_t hundredths = 0;
  if (exponent >= 0) {
    if (exponent > 3) return false;  // 2^56 and beyond: m * 2^e * 100 would not fit
    hundredths = (mantissa << exponent) * 100;
  } else if (exponent > -61) {
    const int shift = -exponent;
    const std::uint64_t scaled = mantissa * 100;  // below 2^60
    hundredths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (hundredths & 1) != 0)) ++hundredths;
  }
  // Otherwise m * 100 < 2^60 <= 2^(shift - 1): less than half a hundredth, so zero.

  char buffer[32];
  char* end = buffer;
  if (negative) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, hundredths / 100).ptr;
  const auto cents = static_cast<unsigned>(hundredths % 100);
  *end++ = '.';
  *end++ = static_cast<char>('0' + cents / 10);
  *end++ = static_cast<char>('0' + cents % 10);
  out.append(buffer, end);
  return true;
}

}  // namespace

void append_two_decimals(std::string& out, double value) {
  if (append_two_decimals_fast(out, value)) return;
  if (append_non_finite(out, value)) return;
  char buffer[kBufferSize];
  const auto result =
      std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed, 2);
  out.append(buffer, result.ptr);
}

std::string two_decimals(double value) {
  std::string out;
  append_two_decimals(out, value);
  return out;
}

// The shortest scientific form gives the digits that read back to the same double; only the
// decimal point moves, so 2^64 is written 18446744073709552000, not its exact expansion.
void append_shortest(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  char digits[24];
  std::size_t digit_count = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[digit_count++] = c;
  }
  int exponent = 0;
  const char* exponent_text = text.data() + e + 1;
  if (*exponent_text == '+') ++exponent_text;
  std::from_chars(exponent_text, text.data() + text.size(), exponent);

  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, digit_count);
    return;
  }
  const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
  if (digit_count <= integer_digits) {
    out.append(digits, digit_count);
    out.append(integer_digits - digit_count, '0');
  } else {
    out.append(digits, integer_digits);
    out += '.';
    out.append(digits + integer_digits, digit_count - integer_digits);
  }
}

std::string shortest(double value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

}  // namespace quillmap::geometry
