#include "geometry/path_extent.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quillmap::geometry {
namespace {

void expect_box(const Box& box, double min_x, double min_y, double max_x, double max_y) {
  EXPECT_NEAR(box.min_x, min_x, 1e-9);
  EXPECT_NEAR(box.min_y, min_y, 1e-9);
  EXPECT_NEAR(box.max_x, max_x, 1e-9);
  EXPECT_NEAR(box.max_y, max_y, 1e-9);
}

TEST(ArcBox, ReachesTheExtremesTheArcPassesAndNoOthers) {
  struct Case {
    std::string_view name;
    Point from;
    double rx, ry, rotation;
    bool large, sweep;
    Point to;
    Box expected;
  };
  const Case cases[] = {
      // Radii too small for the chord: a reader enlarges them to the half circle over it.
      {"enlarged half, left", {0, -8}, 1, 1, 0, false, false, {0, 8}, {-8, -8, 0, 8}},
      {"enlarged half, right", {0, -8}, 1, 1, 0, false, true, {0, 8}, {0, -8, 8, 8}},
      // The four arcs of radius 1 from (1, 0) to (0, 1): about (0, 0) or about (1, 1).
      {"small, sweep", {1, 0}, 1, 1, 0, false, true, {0, 1}, {0, 0, 1, 1}},
      {"large, sweep", {1, 0}, 1, 1, 0, true, true, {0, 1}, {0, 0, 2, 2}},
      {"small, no sweep", {1, 0}, 1, 1, 0, false, false, {0, 1}, {0, 0, 1, 1}},
      {"large, no sweep", {1, 0}, 1, 1, 0, true, false, {0, 1}, {-1, -1, 1, 1}},
      // An ellipse turned a quarter turn stands on its long axis.
      {"turned ellipse", {0, -2}, 2, 1, 90, false, true, {0, 2}, {0, -2, 1, 2}},
      // Turned half a turn, as a loop below its state is: the same circle.
      {"half-turned", {0, -8}, 1, 1, 180, false, false, {0, 8}, {-8, -8, 0, 8}},
      {"zero radius is a line", {0, 0}, 0, 5, 0, false, false, {3, 4}, {0, 0, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Box box = arc_box(c.from, c.rx, c.ry, c.rotation, c.large, c.sweep, c.to);
    expect_box(box, c.expected.min_x, c.expected.min_y, c.expected.max_x, c.expected.max_y);
  }
  EXPECT_TRUE(arc_box({1, 1}, 5, 5, 0, false, false, {1, 1}).empty());
}

TEST(CurveBox, FollowsTheCurveNotItsControlPoints) {
  expect_box(cubic_box({0, 0}, {0, 1}, {1, 1}, {1, 0}), 0, 0, 1, 0.75);
  // An S-curve swings past both of its ends in x, at t = 1/2 -+ sqrt(132)/44.
  expect_box(cubic_box({0, 0}, {4, 0}, {-3, 1}, {1, 1}), -0.2833494518006401, 0,
             1.2833494518006399, 1);
  expect_box(quadratic_box({0, 0}, {1, 2}, {2, 0}), 0, 0, 2, 1);
}

TEST(PathExtent, TracksThePenAcrossRelativeStepsAndRestarts) {
  PathExtent extent;
  const std::vector<PathInstruction> first{MoveTo{10, 10}, LineBy{5, 0}, VerticalBy{-3},
                                           HorizontalBy{-8}, ClosePath{}};
  for (const PathInstruction& i : first) extent(i);
  expect_box(extent.box(), 7, 7, 15, 10);

  // A new run starts where the pen stands; a move alone draws nothing.
  extent.restart();
  extent(MoveBy{100, 100});
  EXPECT_TRUE(extent.box().empty());
  extent(ArcBy{1, 1, 0, false, true, 0, 16});
  expect_box(extent.box(), 110, 110, 118, 126);

  // A smooth cubic mirrors the last control point about the pen.
  extent.restart();
  extent(MoveTo{0, 0});
  extent(CubicBy{0, 1, 1, 1, 1, 0});
  extent(SmoothCubicBy{1, -1, 1, 0});
  expect_box(extent.box(), 0, -0.75, 2, 0.75);
}

}  // namespace
}  // namespace quillmap::geometry
