#include "geometry/trigonometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <quillmap/quillmap.hpp>
#include <string>
#include <variant>

namespace quillmap::geometry {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The same bits (so -0 is not 0), or both NaN.
bool same(double a, double b) {
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return (std::isnan(a) && std::isnan(b)) || x == y;
}

std::string hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// The expected values are MPFR's, rounded to nearest. The first rows are angles where a C
// runtime's result is one ulp off (glibc's, for these), so they show the platform's own
// functions creeping back; the rest are the edges.
TEST(Trigonometry, SineAndCosineAreCorrectlyRounded) {
  struct Case {
    double angle, sin, cos;
  };
  const Case cases[] = {
      {0x1.51371ab22738cp+1, 0x1.f14c616bc880cp-2, -0x1.bf918ae10140bp-1},
      {0x1.921fb54442d19p+0, 0x1p+0, -0x1.72cece675d1fdp-53},
      {0x1.6d3742f55ebcp+0, 0x1.fab02867be3c5p-1, 0x1.263dfd564d3adp-3},
      {-0x1.1831cf7d05f1cp+3, -0x1.3d6bffcb7f2dfp-1, -0x1.91bafed627171p-1},
      {-0x1.7d01d1ee3aebcp+669, -0x1.9a98ad002b8afp-3, -0x1.f59ac648fd559p-1},
      // The double nearest a multiple of pi/2 of all: the cosine is about 2^-61.
      {0x1.6ac5b262ca1ffp+849, 0x1p+0, -0x1.14ae72e6ba22fp-61},
      {0.0, 0.0, 1.0},
      {-0.0, -0.0, 1.0},
      {0x1p-1074, 0x1p-1074, 1.0},
      {-0x1p-1022, -0x1p-1022, 1.0},
      {kInf, kNaN, kNaN},
      {-kInf, kNaN, kNaN},
      {kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    // Twice: the second answer is the remembered one.
    for (int round = 0; round < 2; ++round) {
      const SineCosine got = sine_cosine(c.angle);
      EXPECT_TRUE(same(got.sin, c.sin)) << "sin(" << hex(c.angle) << ") = " << hex(got.sin);
      EXPECT_TRUE(same(got.cos, c.cos)) << "cos(" << hex(c.angle) << ") = " << hex(got.cos);
    }
    EXPECT_TRUE(same(sine_by_wide_evaluation(c.angle), c.sin)) << hex(c.angle);
    EXPECT_TRUE(same(cosine_by_wide_evaluation(c.angle), c.cos)) << hex(c.angle);
  }
}

TEST(Trigonometry, ArcTangentIsCorrectlyRoundedWithTheCasesOfAtan2) {
  constexpr double kPi = 0x1.921fb54442d18p+1;
  constexpr double kHalfPi = 0x1.921fb54442d18p+0;
  constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
  constexpr double kThreeQuarterPi = 0x1.2d97c7f3321d2p+1;
  struct Case {
    double y, x, angle;
  };
  const Case cases[] = {
      // One ulp off in glibc.
      {0x1.58p+7, 0x1.3dp+10, 0x1.141e7e4310a49p-3},
      {-0x1.908p+9, 0x1.b84p+10, -0x1.b5211f7b77c03p-2},
      {0x1.293be9fc376cp-4, 0x1.ab12c3ee4dadep-1, 0x1.637240c9811cfp-4},
      {0x1.fd727b9f91542p-1, -0x1.74c01943f0b8p-1, 0x1.19ea6dad90cc9p+1},
      {0x1.4a2aec120376ep+0, 0x1.4a2aec120376fp+0, 0x1.921fb54442d18p-1},
      // A quotient exactly halfway between two subnormals: atan lies just below it.
      {0x3p-1074, 2, 0x1p-1074},
      {-0x3p-1074, 2, -0x1p-1074},
      {0x1p-1074, 0x1p1023, 0.0},
      {1, 0x1p1023, 0x1p-1023},
      // The axes, with both zeros.
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {0.0, -0.0, kPi},
      {-0.0, -0.0, -kPi},
      {0.0, -1.0, kPi},
      {-0.0, -1.0, -kPi},
      {0.0, 1.0, 0.0},
      {-0.0, 1.0, -0.0},
      {1.0, 0.0, kHalfPi},
      {1.0, -0.0, kHalfPi},
      {-1.0, 0.0, -kHalfPi},
      {3.0, 3.0, kQuarterPi},
      {3.0, -3.0, kThreeQuarterPi},
      {-3.0, -3.0, -kThreeQuarterPi},
      // Infinities.
      {kInf, kInf, kQuarterPi},
      {kInf, -kInf, kThreeQuarterPi},
      {-kInf, kInf, -kQuarterPi},
      {-kInf, -kInf, -kThreeQuarterPi},
      {kInf, 1.0, kHalfPi},
      {-kInf, -1.0, -kHalfPi},
      {1.0, kInf, 0.0},
      {-1.0, kInf, -0.0},
      {1.0, -kInf, kPi},
      {-1.0, -kInf, -kPi},
      // NaN.
      {kNaN, 1.0, kNaN},
      {1.0, kNaN, kNaN},
      {kNaN, kInf, kNaN},
  };
  for (const Case& c : cases) {
    const double got = arc_tangent(c.y, c.x);
    EXPECT_TRUE(same(got, c.angle))
        << "atan2(" << hex(c.y) << ", " << hex(c.x) << ") = " << hex(got);
    EXPECT_TRUE(same(arc_tangent_by_wide_evaluation(c.y, c.x), c.angle))
        << "atan2(" << hex(c.y) << ", " << hex(c.x) << ")";
  }
}

// In this machine's document the arc back from b carries a label rotated about a centre
// computed from a cosine that glibc rounds the wrong way: its last digit showed the platform.
TEST(Trigonometry, TheDocumentHasTheCorrectlyRoundedDigits) {
  const Result result = render_machine(
      R"({"states": [[null, null, null, null, null, "b"], [], [], [], [], [], [], [], [],)"
      R"( ["a"]], "accept": ["b"], "start": "a", "transitions": [)"
      R"({"type": "straight", "from": "a", "to": "b", "label": "s"},)"
      R"({"type": "arc", "from": "a", "to": "b", "label": "c", "sweep": "clockwise"},)"
      R"({"type": "arc", "from": "b", "to": "a", "label": "n", "sweep": "anti-clockwise"}]})");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find(
                "rotate(-60.94539590092286 342.1978966281423 613.2210536823012)"),
            std::string::npos)
      << std::get<std::string>(result);
}

}  // namespace
}  // namespace quillmap::geometry
