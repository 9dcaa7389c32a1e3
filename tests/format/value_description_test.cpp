#include "format/value_description.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillmap::format {
namespace {

// The exponent of the shortest form decides where the digits go; it once was read past the
// end of the formatted text, which only a memory checker shows reliably.
TEST(DescribeFloat, PlacesTheShortestDigitsByTheirExponent) {
  struct Case {
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {223e-37, "floating point `0.0000000000000000000000000000000000223`"},
      {1.5e-7, "floating point `0.00000015`"},
      {-2.5, "floating point `-2.5`"},
      {123456.0, "floating point `123456`"},
      {1e22, "floating point `10000000000000000000000`"},
      {5e-324, "floating point `0." + std::string(323, '0') + "5`"},
      {1.7976931348623157e308, "floating point `17976931348623157" + std::string(292, '0') + "`"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_float(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace quillmap::format
