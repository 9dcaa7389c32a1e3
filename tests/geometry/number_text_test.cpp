#include "geometry/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

TEST(Shortest, ReadsBackExactlyWithoutExponent) {
  const Case cases[] = {
      {45, "45"},
      {0.1, "0.1"},
      {-26.56505117707799, "-26.56505117707799"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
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
