// What the C++ library of Debian's Emscripten (libc++ 13) lacks of the C++20 library the core
// is written against: std::bit_cast, and to_chars and from_chars for double. The WebAssembly
// build includes this header ahead of every source file; the core itself stays written to the
// standard. The shortest form has its own writer (shortest_digits.hpp), since the document's
// rotations are written so; reading and the fixed form, which the document needs only for
// magnitudes past 2^64, are the C library's strtod and snprintf, which convert exactly (correct
// rounding, the full expansion) and, in this library's only locale, with a decimal point.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "shortest_digits.hpp"

namespace quillmap::libcxx_gaps {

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

}  // namespace quillmap::libcxx_gaps

namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  char text[400];
  const char* const conversion = format == chars_format::fixed        ? "%.*f"
                                 : format == chars_format::scientific ? "%.*e"
                                                                      : "%.*g";
  if (std::snprintf(text, sizeof text, conversion, precision, value) >=
      static_cast<int>(sizeof text))
    return {last, errc::value_too_large};
  return quillmap::libcxx_gaps::copy_text(first, last, text);
}

// Only the scientific form is stood in for, the one the core asks for.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
  if (format != chars_format::scientific) return {last, errc::invalid_argument};
  return quillmap::shortest_digits::write_scientific(first, last, value);
}

// A magnitude past the largest double, or a value of digits not all zero that rounds to zero,
// is out of range; the value is left as it was then. Subnormal results are in range.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  const std::string text(first, last);
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  const auto consumed = static_cast<std::ptrdiff_t>(end - text.c_str());
  if (consumed == 0) return {first, errc::invalid_argument};
  bool nonzero_digit = false;
  for (std::ptrdiff_t i = 0; i < consumed && text[static_cast<std::size_t>(i)] != 'e' &&
                             text[static_cast<std::size_t>(i)] != 'E';
       ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    if (c >= '1' && c <= '9') nonzero_digit = true;
  }
  const std::uint64_t magnitude = quillmap::libcxx_gaps::bits_of(read) & ~(std::uint64_t{1} << 63);
  const bool infinite = magnitude == std::uint64_t{0x7ff} << 52;
  if (infinite || (magnitude == 0 && nonzero_digit))
    return {first + consumed, errc::result_out_of_range};
  value = read;
  return {first + consumed, errc{}};
}

}  // namespace std

#endif
