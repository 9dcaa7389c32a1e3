#include "geometry/number_text.hpp"

#include <charconv>
#include <cmath>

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

}  // namespace

void append_two_decimals(std::string& out, double value) {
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

void append_shortest(std::string& out, double value) {
  if (append_non_finite(out, value)) return;
  char buffer[kBufferSize];
  const auto result = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

std::string shortest(double value) {
  std::string out;
  append_shortest(out, value);
  return out;
}

}  // namespace quillmap::geometry
