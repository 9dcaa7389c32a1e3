// Checks the shortest digits the WebAssembly build writes doubles with
// (src/text/shortest_digits.hpp) against the C++ library's to_chars, value by value.
//
//   quillmap_shortest_proof [millions of random values]
//
// Random bit patterns, values spread over the drawing's range, every power of two and its
// neighbours, and every subnormal magnitude. Exits with status 1 at the first difference.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "text/shortest_digits.hpp"

namespace {

std::uint64_t checked = 0;

bool same(double value) {
  char expected[64];
  char actual[64];
  const auto library =
      std::to_chars(expected, expected + sizeof expected, value, std::chars_format::scientific);
  const auto ours =
      quillmap::shortest_digits::write_scientific(actual, actual + sizeof actual, value);
  ++checked;
  const std::string_view a(expected, static_cast<std::size_t>(library.ptr - expected));
  const std::string_view b(actual, static_cast<std::size_t>(ours.ptr - actual));
  if (a == b) return true;
  std::printf("differs for %a: library %.*s, ours %.*s\n", value, static_cast<int>(a.size()),
              a.data(), static_cast<int>(b.size()), b.data());
  return false;
}

double from_bits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

int main(int argc, char** argv) {
  const long millions = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4;
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<double> drawing(-100000.0, 100000.0);
  for (long i = 0; i < millions * 500000; ++i) {
    if (!same(from_bits(random()))) return 1;
    if (!same(drawing(random))) return 1;
  }
  for (int e = -1074; e <= 1023; ++e) {
    const std::uint64_t power = bits_of(std::ldexp(1.0, e));
    for (std::uint64_t d = 0; d < 4; ++d) {
      if (!same(from_bits(power + d)) || (power > d && !same(from_bits(power - d)))) return 1;
    }
  }
  for (std::uint64_t mantissa = 1; mantissa < (std::uint64_t{1} << 52);
       mantissa = mantissa * 3 + 1) {
    if (!same(from_bits(mantissa)) || !same(-from_bits(mantissa))) return 1;
  }
  std::printf("%llu values written alike\n", static_cast<unsigned long long>(checked));
  return 0;
}
