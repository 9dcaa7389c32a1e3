#include "text/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

#include "geometry/bit_cast.hpp"
#include "text/char_conversion.hpp"

namespace quillmap::text {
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
      {4503599627370495.5, "4503599627370495.50"},  // the last values with a fraction
      {9007199254740992.0, "9007199254740992.00"},
      {18446744073709549568.0, "18446744073709549568.00"},  // the largest below 2^64
      {18446744073709551616.0, "18446744073709551616.00"},
      {0.0078125, "0.01"},       // 2^-7: 0.78 hundredths
      {-0.0048828125, "-0.00"},  // 2^-8 + 2^-10 (0.49 hundredths)
      {5e-324, "0.00"},
      {-5e-324, "-0.00"},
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
        text::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
  };
  const auto check = [&](double value) {
    if (!std::isfinite(value)) return;
    ASSERT_EQ(two_decimals(value), reference(value)) << std::hexfloat << value;
  };
  for (int i = 0; i < 200000; ++i) {
    check(geometry::bit_cast<double>(random()));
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
      {5e-324,
       "0."
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000005"},
      {-123.456, "-123.456"},
      {282.5, "282.5"},
      {-270, "-270"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9007199254740992"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest(c.value), c.expected) << c.value;
}

// The writers take their own paths for whole numbers, fractions and values beyond 2^64;
// against the general fixed formatter they must agree on every finite double, the shortest
// form below 2^53 (beyond it the general formatter writes a whole number's exact value,
// not its shortest digits). A separate proof program runs this over hundreds of millions
// of values; this keeps a sample in the suite.
TEST(NumberText, AgreesWithTheGeneralFormatterOnRandomDoubles) {
  std::uint64_t state = 0x5eed;
  auto next = [&state] {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  };
  auto to_chars = [](double value, auto... precision) {
    char buffer[kNumberTextCapacity];
    const auto result = text::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::fixed, precision...);
    return std::string(buffer, result.ptr);
  };
  int mismatches = 0;
  for (int i = 0; i < 300000 && mismatches < 5; ++i) {
    const std::uint64_t r = next();
    double value;
    switch (i % 3) {
      case 0:
        std::memcpy(&value, &r, sizeof value);
        break;  // any bit pattern
      case 1:
        value = static_cast<double>(static_cast<std::int64_t>(r) >> 40) / 8;
        break;  // ties
      default:
        value = std::ldexp(static_cast<double>(r >> 11), static_cast<int>(r % 80) - 80);
    }
    if (!std::isfinite(value)) continue;
    const std::string two = to_chars(value, 2);
    const bool check_shortest = std::fabs(value) < 0x1p53;
    const std::string short_form = check_shortest ? to_chars(value) : "";
    // Twice: the second time the text comes from what the writers remember.
    for (int pass = 0; pass < 2; ++pass) {
      if (two_decimals(value) != two || (check_shortest && shortest(value) != short_form)) {
        ADD_FAILURE() << "bits " << r << ": " << two_decimals(value) << " / " << shortest(value)
                      << " instead of " << two << " / " << short_form;
        ++mismatches;
      }
    }
  }
}

}  // namespace
}  // namespace quillmap::text
