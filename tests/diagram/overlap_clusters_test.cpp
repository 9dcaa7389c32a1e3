#include "diagram/overlap_clusters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace quillmap::diagram {
namespace {

constexpr double kDepth = 2;

// Which of the boxes end in one set, owner by owner: 0 for each owner in the first owner's
// set, and so on.
std::vector<std::size_t> sets_after(const std::vector<MapBox>& boxes,
                                    const std::vector<std::uint64_t>& owners, std::size_t count,
                                    DisjointSets& sets) {
  join_overlapping(boxes, owners, kDepth, sets);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(sets.find(i) == sets.find(0) ? 0 : 1);
  return out;
}

std::vector<std::uint64_t> each_its_own(std::size_t count) {
  std::vector<std::uint64_t> owners;
  for (std::uint64_t i = 0; i < count; ++i) owners.push_back(i);
  return owners;
}

TEST(JoinOverlapping, JoinsWhatAChainOfOverlapsLinks) {
  const double after_8 = std::nextafter(8.0, 9.0);
  // A large coordinate, where a unit is a few steps of a double and rounding decides.
  const double far = 1e15;
  struct Case {
    std::string_view name;
    std::vector<MapBox> boxes;
    std::vector<std::size_t> expected;  // 0: in the first box's set
  };
  const Case cases[] = {
      {"a chain: the first and the last share nothing",
       {{0, 0, 10, 10}, {8, 0, 18, 10}, {16, 0, 26, 10}},
       {0, 0, 0}},
      {"sharing the depth exactly", {{0, 0, 10, 10}, {8, 8, 20, 20}}, {0, 0}},
      {"sharing a step less in x", {{0, 0, 10, 10}, {after_8, 0, 20, 10}}, {0, 1}},
      {"sharing a step less in y", {{0, 0, 10, 10}, {0, after_8, 10, 20}}, {0, 1}},
      {"far from the origin", {{far, 0, far + 10, 10}, {far + 8, 0, far + 20, 10}}, {0, 0}},
      {"far from the origin, a step less",
       {{far, 0, far + 10, 10}, {std::nextafter(far + 8, far + 9), 0, far + 20, 10}},
       {0, 1}},
      {"a box thinner than the depth overlaps nothing", {{0, 0, 10, 10}, {4, 0, 5.5, 10}}, {0, 1}},
      {"nor does a box that is not finite",
       {{0, 0, 10, 10}, {0, 0, INFINITY, 10}, {NAN, 0, 10, 10}},
       {0, 1, 1}},
      {"one inside another", {{0, 0, 100, 100}, {40, 40, 50, 50}}, {0, 0}},
      {"apart, then a box across both",
       {{0, 0, 10, 10}, {50, 0, 60, 10}, {5, 5, 55, 30}},
       {0, 0, 0}},
      {"three rows, and later a column across them",
       {{0, 0, 100, 10}, {0, 50, 100, 60}, {0, 100, 100, 110}, {50, -10, 60, 120}},
       {0, 0, 0, 0}},
      {"a column, and later rows across it",
       {{0, -10, 10, 120}, {5, 0, 100, 10}, {5, 50, 100, 60}, {5, 100, 100, 110}},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DisjointSets sets(c.boxes.size());
    EXPECT_EQ(sets_after(c.boxes, each_its_own(c.boxes.size()), c.boxes.size(), sets), c.expected)
        << c.name;
  }
}

TEST(JoinOverlapping, JoinsOwnersAndKeepsWhatWasJoinedBefore) {
  // Boxes 0 and 2 belong to owner 0; owner 2 was joined with owner 0 before.
  const std::vector<MapBox> boxes = {{0, 0, 10, 10}, {100, 0, 110, 10}, {105, 5, 120, 20}};
  DisjointSets sets(4);
  sets.join(2, 0);
  join_overlapping(boxes, {0, 1, 0}, kDepth, sets);
  EXPECT_EQ(sets.find(1), sets.find(0));
  EXPECT_EQ(sets.find(2), sets.find(0));
  EXPECT_NE(sets.find(3), sets.find(0));
}

// Against every pair compared, on layouts that make the sweep's shortcuts matter: boxes
// scattered, piled up on one another, and on whole units where overlaps of exactly the depth
// and of boxes ending where others start are common.
TEST(JoinOverlapping, AgreesWithComparingEveryPair) {
  std::mt19937 random(7);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto whole = [&](int low, int high) {
    return static_cast<double>(std::uniform_int_distribution<int>(low, high)(random));
  };
  for (int layout = 0; layout < 5; ++layout) {
    for (int round = 0; round < 40; ++round) {
      const std::size_t count = 2 + static_cast<std::size_t>(round) * 5;
      std::vector<MapBox> boxes;
      for (std::size_t i = 0; i < count; ++i) {
        double x = 0, y = 0, w = 0, h = 0;
        if (layout == 0) {
          x = uniform(0, 1000), y = uniform(0, 1000), w = uniform(0, 120), h = uniform(0, 40);
        } else if (layout == 1) {
          x = uniform(0, 30), y = uniform(0, 30), w = uniform(100, 400), h = uniform(10, 20);
        } else if (layout == 2) {
          x = whole(0, 40), y = whole(0, 40), w = whole(0, 12), h = whole(0, 12);
        } else {
          // Long thin boxes across one another, as turned labels' boxes are: in a small
          // square, or spread out so that each crosses few others.
          const bool across = i % 2 == 0;
          const double side = layout == 3 ? 500 : 3000;
          x = uniform(0, side), y = uniform(0, side);
          w = across ? uniform(200, 600) : uniform(1, 8);
          h = across ? uniform(1, 8) : uniform(200, 600);
        }
        boxes.push_back(MapBox{x, y, x + w, y + h});
      }
      // A few boxes share an owner.
      std::vector<std::uint64_t> owners = each_its_own(count);
      for (std::size_t i = 3; i < count; i += 7) owners[i] = owners[i - 3];

      DisjointSets swept(count);
      join_overlapping(boxes, owners, kDepth, swept);
      DisjointSets paired(count);
      for (std::size_t i = 0; i < count; ++i) {
        paired.join(owners[i], owners[i]);
        for (std::size_t j = i + 1; j < count; ++j) {
          if (boxes_overlap(boxes[i], boxes[j], kDepth)) paired.join(owners[i], owners[j]);
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = i + 1; j < count; ++j) {
          ASSERT_EQ(swept.find(i) == swept.find(j), paired.find(i) == paired.find(j))
              << "layout " << layout << ", round " << round << ": owners " << i << " and " << j;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quillmap::diagram
