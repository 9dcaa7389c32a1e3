// Numbers to text and back, the core's one way to call to_chars and from_chars. Where the C++
// library converts doubles (it says so with __cpp_lib_to_chars) these are its own functions.
// Debian's Emscripten library (libc++ 13) converts only integers; there the double forms are
// this header's: the shortest form has its own writer (shortest_digits.hpp), since the
// document's rotations are written so; reading and the forms with a precision, which the
// document needs only for magnitudes past 2^64, are the C library's strtod and snprintf, which
// convert exactly (correct rounding, the full expansion) and, in that library's only locale,
// with a decimal point.
#pragma once

#include <charconv>
#include <version>

#if !defined(__cpp_lib_to_chars)
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "text/shortest_digits.hpp"
#endif

namespace quillmap::text {

#if defined(__cpp_lib_to_chars)

using std::from_chars;
using std::to_chars;

#else

// Integers are the library's.
template <std::integral Integer>
std::to_chars_result to_chars(char* first, char* last, Integer value, int base = 10) {
  return std::to_chars(first, last, value, base);
}

template <std::integral Integer>
std::from_chars_result from_chars(const char* first, const char* last, Integer& value,
                                  int base = 10) {
  return std::from_chars(first, last, value, base);
}

namespace char_conversion_detail {

inline std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline std::to_chars_result copy_text(char* first, char* last, const char* text) {
  const std::size_t size = std::strlen(text);
  if (size > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, text, size);
  return {first + size, std::errc{}};
}

}  // namespace char_conversion_detail

inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format, int precision) {
  char text[400];
  const char* const conversion = format == std::chars_format::fixed        ? "%.*f"
                                 : format == std::chars_format::scientific ? "%.*e"
                                                                           : "%.*g";
  if (std::snprintf(text, sizeof text, conversion, precision, value) >=
      static_cast<int>(sizeof text))
    return {last, std::errc::value_too_large};
  return char_conversion_detail::copy_text(first, last, text);
}

// Only the scientific form is written here, the one the core asks for.
inline std::to_chars_result to_chars(char* first, char* last, double value,
                                     std::chars_format format) {
  if (format != std::chars_format::scientific) return {last, std::errc::invalid_argument};
  return shortest_digits::write_scientific(first, last, value);
}

// A magnitude past the largest double, or a value of digits not all zero that rounds to zero,
// is out of range; the value is left as it was then. Subnormal results are in range.
inline std::from_chars_result from_chars(const char* first, const char* last, double& value,
                                         std::chars_format = std::chars_format::general) {
  const std::string text(first, last);
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  const auto consumed = static_cast<std::ptrdiff_t>(end - text.c_str());
  if (consumed == 0) return {first, std::errc::invalid_argument};
  bool nonzero_digit = false;
  for (std::ptrdiff_t i = 0; i < consumed && text[static_cast<std::size_t>(i)] != 'e' &&
                             text[static_cast<std::size_t>(i)] != 'E';
       ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c >= '1' && c <= '9') nonzero_digit = true;
  }
  const std::uint64_t magnitude = char_conversion_detail::bits_of(read) & ~(std::uint64_t{1} << 63);
  const bool infinite = magnitude == std::uint64_t{0x7ff} << 52;
  if (infinite || (magnitude == 0 && nonzero_digit))
    return {first + consumed, std::errc::result_out_of_range};
  value = read;
  return {first + consumed, std::errc{}};
}

#endif

}  // namespace quillmap::text
