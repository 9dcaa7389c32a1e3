#include "geometry/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>

namespace quillmap::geometry {
namespace {

struct Case {
  double value;
  std::string_view expected;
};

TEST(TwoDecimals, RoundsFromTheExactBinaryValue) {
  const Case cases[] = {
      {5, "5.00"},
      {1.0 / 3.0, "0.33"},
      {0.125, "0.12"},  // a true tie goes to even
      {0.375, "0.38"},
      {2.675, "2.67"},  // the double lies just below the tie
      {1234.5678, "1234.57"},
      {0.005, "0.01"},  // the double lies above the tie
      {0.015, "0.01"},  // the double lies below the tie
      {1e20, "100000000000000000000.00"},
      {-0.0, "-0.00"},
      {-0.001, "-0.00"},
      {-1.2246467991473532e-16, "-0.00"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_decimals(c.value), c.expected) << c.value;
  EXPECT_EQ(two_decimals(std::numeric_limits<double>::max()).size(), 309u + 3u);
}

// The library's fixed formatter rounds from the exact binary value too; the two must agree on
// every finite double, most of all around the magnitudes where the integer path ends.
TEST(TwoDecimals, AgreesWithTheGeneralFormatter) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> drawing(-5000.0, 5000.0);
  std::uniform_int_distribution<int> hundredths(-1000000, 1000000);
  const auto reference = [](double value) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
  };
  const auto check = [&](double value) {
    if (!std::isfinite(value)) return;
    ASSERT_EQ(two_decimals(value), reference(value)) << std::hexfloat << value;
  };
  for (int i = 0; i < 200000; ++i) {
    check(std::bit_cast<double>(random()));
    check(drawing(random));
    // Values near a tie of the third decimal, where rounding is decided.
    const double tie = (hundredths(random) + 0.5) / 100.0;
    check(tie);
    check(std::nextafter(tie, 0.0));
    check(std::nextafter(tie, 1e300));
    // Exact ties: eighths lie halfway between two hundredths.
    check(hundredths(random) + 0.125 * (1 + 2 * (i % 4)));
  }
  for (int e = -1074; e <= 1023; ++e) {
    const double power = std::ldexp(1.0, e);
    check(power);
    check(-power);
    check(std::nextafter(power, 0.0));
    check(std::nextafter(power, 1e300));
  }
  check(std::numeric_limits<double>::denorm_min());
  check(std::numeric_limits<double>::max());
}

TEST(Shortest, ReadsBackExactlyWithoutExponent) {
  const Case cases[] = {
      {45, "45"},
      {0.1, "0.1"},
      {-26.56505117707799, "-26.56505117707799"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {18446744073709551616.0, "18446744073709552000"},  // shortest digits, not the exact value
      {1e23, "100000000000000000000000"},
      {5e-324, "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000005"},
      {-123.456, "-123.456"},
      {282.5, "282.5"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace quillmap::geometry
