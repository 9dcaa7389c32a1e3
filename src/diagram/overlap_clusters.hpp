// Clusters of overlapping boxes: which boxes a chain of overlaps links, found without looking
// at every pair, so that a pile of boxes all over one another costs no more than a row of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <quillmap/quillmap.hpp>
#include <vector>

namespace quillmap::diagram {

// Whether the boxes share at least `depth` (which is positive) in both directions.
inline bool boxes_overlap(const MapBox& a, const MapBox& b, double depth) {
  return std::min(a.max_x, b.max_x) - std::max(a.min_x, b.min_x) >= depth &&
         std::min(a.max_y, b.max_y) - std::max(a.min_y, b.min_y) >= depth;
}

// The sets of 0 to n - 1 as joined so far.
class DisjointSets {
 public:
  explicit DisjointSets(std::size_t count);

  // The representative of the set that holds `item`.
  std::size_t find(std::size_t item);
  void join(std::size_t a, std::size_t b);

 private:
  std::vector<std::size_t> parent_;
  std::vector<std::uint32_t> rank_;
};

// Joins the sets of `owners[i]` and `owners[j]` for every two boxes i and j that overlap by
// `depth` as boxes_overlap measures it, exactly: afterwards two owners are in one set when a
// chain of overlapping boxes links them, or when they were in one before. A box that is not
// finite overlaps nothing. Takes O(n log n) time and memory in the number of boxes.
void join_overlapping(const std::vector<MapBox>& boxes, const std::vector<std::uint64_t>& owners,
                      double depth, DisjointSets& sets);

}  // namespace quillmap::diagram
