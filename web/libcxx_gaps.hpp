// What the C++ library of Debian's Emscripten (libc++ 13) lacks of the C++20 library the core
// is written against: std::bit_cast, and to_chars and from_chars for double. The WebAssembly
// build includes this header ahead of every source file; the core itself stays written to the
// standard. The stand-ins are built on the C library's strtod and snprintf, which convert
// exactly (correct rounding, the full expansion) and, in this library's only locale, with a
// decimal point. They are not fast, and need not be: the document's numbers have their own
// writers, and these serve the values that are neither small nor whole, and numbers read.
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

inline bool reads_back(const char* text, double value) {
  return bits_of(std::strtod(text, nullptr)) == bits_of(value);
}

// "d.ddde±XX" for the significand `digits` and the decimal exponent of its leading digit.
inline void write_scientific(char* text, std::size_t capacity, bool negative, std::uint64_t digits,
                             int exponent) {
  char significand[24];
  std::snprintf(significand, sizeof significand, "%llu", static_cast<unsigned long long>(digits));
  const char* rest = significand + 1;
  std::snprintf(text, capacity, "%s%c%s%se%c%02d", negative ? "-" : "", significand[0],
                *rest != '\0' ? "." : "", rest, exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
}

// The fewest significant digits that read back to the value and, of those, the ones nearest
// it (an exact tie going to the even digit, as the C library rounds): the text nearest the
// value with that many digits reads back unless the span of texts that do is lopsided, as it
// is at a power of two, where the neighbouring text on the wider side may.
inline std::to_chars_result shortest_scientific(char* first, char* last, double value) {
  char text[48];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (reads_back(text, value)) return copy_text(first, last, text);
    const bool negative = text[0] == '-';
    std::uint64_t digits = 0;
    const char* p = text + (negative ? 1 : 0);
    for (; *p != 'e'; ++p) {
      if (*p != '.') digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    const int exponent = std::atoi(p + 1);
    std::uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) scale *= 10;
    const std::uint64_t neighbours[2] = {digits + 1, digits - 1};
    for (const std::uint64_t neighbour : neighbours) {
      if (neighbour == 0) continue;
      // One more digit, or one fewer, moves the leading digit's exponent with it.
      int shift = 0;
      if (neighbour >= scale * 10) shift = 1;
      if (neighbour < scale) shift = -1;
      char candidate[48];
      write_scientific(candidate, sizeof candidate, negative, neighbour, exponent + shift);
      if (reads_back(candidate, value)) return copy_text(first, last, candidate);
    }
  }
  std::snprintf(text, sizeof text, "%.16e", value);
  return copy_text(first, last, text);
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
  return quillmap::libcxx_gaps::shortest_scientific(first, last, value);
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
