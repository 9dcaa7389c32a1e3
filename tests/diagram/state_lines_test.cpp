#include "diagram/state_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace quillmap::diagram {
namespace {

constexpr double kReach = 38;  // a circle of radius 40 entered by 2

double squared_distance(MapPoint p, MapPoint a, MapPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = dx * dx + dy * dy;
  double t = 0;
  if (length_squared > 0) {
    t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared, 0.0, 1.0);
  }
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// The states nearer than kReach to a line of points, or to a box.
struct Near {
  const std::vector<MapPoint>& centres;
  std::vector<MapPoint> points;  // one point: none, the box alone
  MapBox box;
  bool exact_chords = true;

  MapBox bounds() const {
    const double by = kReach + margin() * 2;
    return MapBox{box.min_x - by, box.min_y - by, box.max_x + by, box.max_y + by};
  }
  double margin() const { return chord_margin(box, kReach); }
  bool exact() const { return exact_chords; }
  void chords(bool along_x, double at, std::vector<StateLines::Chord>& out) const {
    if (points.size() < 2) {
      box_chord(box, along_x, at, kReach + margin(), margin(), out);
      return;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
      segment_chord(points[i - 1], points[i], along_x, at, kReach + margin(), margin(), out);
    }
  }
  bool holds(std::uint64_t s) const {
    const MapPoint p = centres[s];
    if (points.size() < 2) {
      const double dx = std::max({box.min_x - p.x, 0.0, p.x - box.max_x});
      const double dy = std::max({box.min_y - p.y, 0.0, p.y - box.max_y});
      return dx * dx + dy * dy < kReach * kReach;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (squared_distance(p, points[i - 1], points[i]) < kReach * kReach) return true;
    }
    return false;
  }
};

MapBox box_of(const std::vector<MapPoint>& points) {
  MapBox box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const MapPoint& p : points) {
    box = MapBox{std::min(box.min_x, p.x), std::min(box.min_y, p.y), std::max(box.max_x, p.x),
                 std::max(box.max_y, p.y)};
  }
  return box;
}

StateLines::Found every_one(const Near& near, std::size_t count,
                            const std::vector<std::size_t>& names,
                            std::array<std::size_t, 2> left_out, std::size_t limit) {
  StateLines::Found found;
  for (std::uint64_t s = 0; s < count; ++s) {
    if (!std::isfinite(near.centres[s].x)) continue;
    if (names[s] == left_out[0] || names[s] == left_out[1] || !near.holds(s)) continue;
    ++found.count;
    if (found.first.size() < limit) found.first.push_back(s);
  }
  return found;
}

// Against testing every state, on grids of cells 160 apart numbered along the rows, some
// empty, some names repeated in runs and alternating, and with regions of every kind: lines
// along the rows and columns and exactly kReach beside them (which hold nothing), slanted
// lines, bent lines of several segments, and boxes; with and without the names of two
// states left out.
TEST(StateLines, FindsWhatTestingEveryStateFinds) {
  std::mt19937 random(11);
  const auto whole = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  for (int round = 0; round < 60; ++round) {
    const int rows = whole(1, 12);
    const int columns = whole(1, 40);
    std::vector<MapPoint> centres;
    std::vector<std::size_t> names;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const std::size_t s = centres.size();
        const bool empty = whole(0, 9) == 0;
        centres.push_back(empty ? MapPoint{NAN, NAN} : MapPoint{160.0 * c, 160.0 * r});
        // A third of the rounds repeat two names along the rows.
        names.push_back(round % 3 == 0 && c % 4 != 3 ? (c % 2 == 0 ? 0 : 1) : s);
      }
    }
    StateLines lines(centres, names);
    const auto point = [&] {
      return MapPoint{160.0 * whole(0, columns - 1), 160.0 * whole(0, rows - 1)};
    };
    for (int region = 0; region < 36; ++region) {
      Near near{centres, {}, {}};
      switch (region % 6) {
        case 0: {  // along a row or a column, or exactly kReach beside one
          const MapPoint a = point();
          const double off = whole(0, 1) == 0 ? 0 : kReach;
          const bool row = whole(0, 1) == 0;
          near.points = row ? std::vector<MapPoint>{{a.x, a.y + off},
                                                    {a.x + 160.0 * whole(-30, 30), a.y + off}}
                            : std::vector<MapPoint>{{a.x + off, a.y},
                                                    {a.x + off, a.y + 160.0 * whole(-10, 10)}};
          break;
        }
        case 1:
          near.points = {point(), point()};
          break;
        case 5: {  // along a line, ending exactly kReach or a hair less short of a state
          const MapPoint a = point();
          const double short_of = kReach - (whole(0, 1) == 0 ? 0 : 1e-9);
          const double way = whole(0, 1) == 0 ? 1 : -1;
          const double length = 160.0 * whole(1, 20) - short_of;
          near.points = whole(0, 1) == 0 ? std::vector<MapPoint>{a, {a.x + way * length, a.y}}
                                         : std::vector<MapPoint>{a, {a.x, a.y + way * length}};
          break;
        }
        case 2:
          near.points = {point(), MapPoint{uniform(-200, 6600), uniform(-200, 2000)}};
          break;
        case 3:
          near.points = {point(), MapPoint{uniform(0, 6400), uniform(0, 1800)},
                         MapPoint{uniform(0, 6400), uniform(0, 1800)}, point()};
          break;
        default: {
          const double x = uniform(-100, 6400);
          const double y = uniform(-100, 1800);
          near.points = {MapPoint{x, y}};
          near.box = MapBox{x, y, x + uniform(0, 2000), y + uniform(0, 600)};
          break;
        }
      }
      if (near.points.size() >= 2) near.box = box_of(near.points);
      near.exact_chords = region % 7 != 6;
      std::array<std::size_t, 2> left_out{StateLines::kNoName, StateLines::kNoName};
      if (region % 2 == 1)
        left_out = {names[static_cast<std::size_t>(whole(0, rows * columns - 1))], 1};
      for (const std::size_t limit : {std::size_t{0}, std::size_t{3}}) {
        const StateLines::Found found = lines.find(near, left_out, limit);
        const StateLines::Found expected = every_one(near, centres.size(), names, left_out, limit);
        ASSERT_EQ(found.count, expected.count) << "round " << round << ", region " << region;
        ASSERT_EQ(found.first, expected.first) << "round " << round << ", region " << region;
      }
    }
  }
}

}  // namespace
}  // namespace quillmap::diagram
