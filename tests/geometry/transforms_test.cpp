#include "geometry/transforms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "geometry/trigonometry.hpp"

namespace quillmap::geometry {
namespace {

struct Case {
  PathInstruction instruction;
  std::string_view expected;
};

TEST(Translated, MovesAbsolutePointsOnly) {
  const Case cases[] = {
      {MoveTo{1, 2}, "M 11.00 22.00"},
      {LineTo{1, 2}, "L 11.00 22.00"},
      {VerticalTo{1}, "V 21.00"},
      {HorizontalTo{1}, "H 11.00"},
      {CubicTo{1, 2, 3, 4, 5, 6}, "C 11.00 22.00 13.00 24.00 15.00 26.00"},
      {SmoothCubicTo{1, 2, 3, 4}, "S 11.00 22.00 13.00 24.00"},
      {QuadraticTo{1, 2, 3, 4}, "Q 11.00 22.00 13.00 24.00"},
      {SmoothQuadraticTo{1, 2}, "T 11.00 22.00"},
      {ArcTo{1, 2, 30, true, true, 0, 16}, "A 1.00 2.00 30.00 1 1 10.00 36.00"},
      {LineBy{3, 4}, "l 3.00 4.00"},
      {MoveBy{3, 4}, "m 3.00 4.00"},
      {VerticalBy{3}, "v 3.00"},
      {HorizontalBy{3}, "h 3.00"},
      {CubicBy{1, 2, 3, 4, 5, 6}, "c 1.00 2.00 3.00 4.00 5.00 6.00"},
      {ArcBy{1, 1, 0, false, false, 0, 16}, "a 1.00 1.00 0.00 0 0 0.00 16.00"},
      {ClosePath{}, "Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(translated(c.instruction, 10, 20)), c.expected);
  EXPECT_EQ(render(translated(ArcTo{1, 1, 0, false, false, 0, 16}, 100, 50)),
            "A 1.00 1.00 0.00 0 0 100.00 66.00");
}

TEST(ScaledIndependent, PointsAboutTheCentreOffsetsAndRadiiAboutNothing) {
  // x by 2 and y by 3 about (1, -1), so a mix-up of the axes or of the centre shows.
  const Case cases[] = {
      {MoveTo{0, 0}, "M -1.00 2.00"},
      {LineTo{1, -1}, "L 1.00 -1.00"},
      {VerticalTo{0}, "V 2.00"},
      {HorizontalTo{0}, "H -1.00"},
      {CubicTo{0, 0, 1, 1, 2, 2}, "C -1.00 2.00 1.00 5.00 3.00 8.00"},
      {SmoothCubicTo{0, 0, 2, 2}, "S -1.00 2.00 3.00 8.00"},
      {QuadraticTo{0, 0, 2, 2}, "Q -1.00 2.00 3.00 8.00"},
      {SmoothQuadraticTo{2, 2}, "T 3.00 8.00"},
      {ArcTo{1, 1, 30, true, false, 0, 0}, "A 2.00 3.00 30.00 1 0 -1.00 2.00"},
      {MoveBy{-2, 2}, "m -4.00 6.00"},
      {LineBy{-2, 2}, "l -4.00 6.00"},
      {VerticalBy{2}, "v 6.00"},
      {HorizontalBy{2}, "h 4.00"},
      {CubicBy{1, 1, 2, 2, 3, 3}, "c 2.00 3.00 4.00 6.00 6.00 9.00"},
      {SmoothCubicBy{1, 1, 3, 3}, "s 2.00 3.00 6.00 9.00"},
      {QuadraticBy{1, 1, 3, 3}, "q 2.00 3.00 6.00 9.00"},
      {SmoothQuadraticBy{3, 3}, "t 6.00 9.00"},
      {ArcBy{1, 1, 0, false, true, 0, 16}, "a 2.00 3.00 0.00 0 1 0.00 48.00"},
      {ClosePath{}, "Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(scaled_independent(c.instruction, 2, 3, 1, -1)), c.expected);
  }
}

TEST(Scaled, IsTheSameFactorOnBothAxes) {
  const Case cases[] = {
      {MoveTo{0, 0}, "M 32.00 32.00"},
      {MoveTo{-8, -8}, "M -8.00 -8.00"},
      {LineBy{-2, 2}, "l -10.00 10.00"},
      {ArcBy{1, 1, 0, false, false, 0, 16}, "a 5.00 5.00 0.00 0 0 0.00 80.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(scaled(c.instruction, 5, -8, -8)), c.expected);

  const std::vector<PathInstruction> run{MoveTo{0, 0}, LineBy{-2, 2}, ClosePath{}};
  EXPECT_EQ(render(scaled(run, 5, -8, -8)), "M 32.00 32.00 l -10.00 10.00 Z");
  EXPECT_EQ(render(scaled_independent(run, 5, 5, -8, -8)), "M 32.00 32.00 l -10.00 10.00 Z");
}

TEST(ScaledIndependent, MirroringTurnsTheSweepOver) {
  const ArcBy arc{1, 1, 0, true, false, 4, 0};
  EXPECT_EQ(render(scaled_independent(arc, -1, 1, 0, 0)), "a -1.00 1.00 0.00 1 1 -4.00 0.00");
  EXPECT_EQ(render(scaled_independent(arc, 1, -2, 0, 0)), "a 1.00 -2.00 0.00 1 1 4.00 -0.00");
  // Both negative is a half turn, which keeps the direction of travel.
  EXPECT_EQ(render(scaled_independent(arc, -1, -1, 0, 0)), "a -1.00 -1.00 0.00 1 0 -4.00 -0.00");
  EXPECT_EQ(render(scaled_independent(ArcTo{1, 1, 0, false, true, 4, 0}, -1, 1, 0, 0)),
            "A -1.00 1.00 0.00 0 0 -4.00 0.00");
}

TEST(Rotated, HalfTurnAboutTheOrigin) {
  Point current{0, 0};
  EXPECT_EQ(render(rotated(MoveTo{2, -9}, std::numbers::pi, 0, 0, current)), "M -2.00 9.00");
  EXPECT_EQ(current.x, -1.999999999999999);
  EXPECT_EQ(current.y, 9.0);

  const PathInstruction h = rotated(HorizontalBy{-1}, std::numbers::pi, 0, 0, current);
  ASSERT_TRUE(std::holds_alternative<LineBy>(h));
  EXPECT_EQ(std::get<LineBy>(h).x, 1.0);
  // The turned step keeps the sine of pi that the C runtime gives, not zero: glibc's is
  // the nearest double, 1.2246467991473532e-16; mingw-w64's, 1.2246063538223773e-16.
  EXPECT_EQ(std::get<LineBy>(h).y, -sine_cosine(std::numbers::pi).sin);
  EXPECT_GT(sine_cosine(std::numbers::pi).sin, 1.2246e-16);
  EXPECT_LT(sine_cosine(std::numbers::pi).sin, 1.2247e-16);
  EXPECT_EQ(render(h), "l 1.00 -0.00");
  EXPECT_EQ(render(rotated(VerticalBy{-1}, std::numbers::pi, 0, 0, current)), "l 0.00 1.00");
  // Relative steps add their turned offsets to the accumulator.
  EXPECT_NEAR(current.x, -1.0, 1e-12);
  EXPECT_NEAR(current.y, 10.0, 1e-12);

  const PathInstruction arc =
      rotated(ArcBy{1, 1, 0, false, true, 0, 16}, std::numbers::pi, 0, 0, current);
  EXPECT_EQ(render(arc), "a 1.00 1.00 180.00 0 1 -0.00 -16.00");
  EXPECT_EQ(std::get<ArcBy>(arc).x_axis_rotation, 180.0);
}

TEST(Rotated, ByZeroKeepsNumbersButNotHorizontalOrVerticalSteps) {
  const Case cases[] = {
      {MoveTo{1, 2}, "M 1.00 2.00"},
      {MoveBy{1, 2}, "m 1.00 2.00"},
      {LineTo{1, 2}, "L 1.00 2.00"},
      {LineBy{1, 2}, "l 1.00 2.00"},
      {VerticalBy{3}, "l 0.00 3.00"},
      {HorizontalBy{3}, "l 3.00 0.00"},
      {CubicTo{1, 2, 3, 4, 5, 6}, "C 1.00 2.00 3.00 4.00 5.00 6.00"},
      {CubicBy{1, 2, 3, 4, 5, 6}, "c 1.00 2.00 3.00 4.00 5.00 6.00"},
      {SmoothCubicTo{1, 2, 3, 4}, "S 1.00 2.00 3.00 4.00"},
      {SmoothCubicBy{1, 2, 3, 4}, "s 1.00 2.00 3.00 4.00"},
      {QuadraticTo{1, 2, 3, 4}, "Q 1.00 2.00 3.00 4.00"},
      {QuadraticBy{1, 2, 3, 4}, "q 1.00 2.00 3.00 4.00"},
      {SmoothQuadraticTo{1, 2}, "T 1.00 2.00"},
      {SmoothQuadraticBy{1, 2}, "t 1.00 2.00"},
      {ArcTo{1, 2, 30, true, false, 5, 6}, "A 1.00 2.00 30.00 1 0 5.00 6.00"},
      {ArcBy{1, 2, 30, true, false, 5, 6}, "a 1.00 2.00 30.00 1 0 5.00 6.00"},
      // A negative-zero offset component comes back as positive zero.
      {LineBy{-0.0, -0.0}, "l 0.00 0.00"},
      {MoveBy{-0.0, 1}, "m 0.00 1.00"},
      {ClosePath{}, "Z"},
  };
  for (const Case& c : cases) {
    Point current{0, 0};
    EXPECT_EQ(render(rotated(c.instruction, 0, 0, 0, current)), c.expected);
  }
}

TEST(Rotated, KeepsTheAccumulatorAsTheTurnedCurrentPoint) {
  const double quarter = std::numbers::pi / 2;
  Point current{0, 0};
  // About (10, 0): (20, 0) goes to (10, 10).
  EXPECT_EQ(render(rotated(MoveTo{20, 0}, quarter, 10, 0, current)), "M 10.00 10.00");
  EXPECT_EQ(render(rotated(LineBy{1, 0}, quarter, 10, 0, current)), "l 0.00 1.00");
  EXPECT_DOUBLE_EQ(current.x, 10.0);
  EXPECT_DOUBLE_EQ(current.y, 11.0);
  EXPECT_EQ(render(rotated(ClosePath{}, quarter, 10, 0, current)), "Z");
  EXPECT_DOUBLE_EQ(current.x, 10.0);
  EXPECT_DOUBLE_EQ(current.y, 11.0);
  EXPECT_EQ(render(rotated(CubicBy{1, 0, 2, 0, 3, 0}, quarter, 10, 0, current)),
            "c 0.00 1.00 0.00 2.00 0.00 3.00");
  EXPECT_DOUBLE_EQ(current.y, 14.0);
}

TEST(Rotated, VerticalAndHorizontalToUseTheCurrentPointBeforeTheTurn) {
  const double quarter = std::numbers::pi / 2;
  Point current{0, 0};
  rotated(MoveTo{3, 0}, quarter, 0, 0, current);
  // The pen is at (3, 0) before the turn, so V 5 ends at (3, 5), which turns to (-5, 3).
  EXPECT_EQ(render(rotated(VerticalTo{5}, quarter, 0, 0, current)), "L -5.00 3.00");
  // Now at (3, 5): H 7 ends at (7, 5), which turns to (-5, 7).
  EXPECT_EQ(render(rotated(HorizontalTo{7}, quarter, 0, 0, current)), "L -5.00 7.00");
  EXPECT_DOUBLE_EQ(current.x, -5.0);
  EXPECT_DOUBLE_EQ(current.y, 7.0);
}

}  // namespace
}  // namespace quillmap::geometry
