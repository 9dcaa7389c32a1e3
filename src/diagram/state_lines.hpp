// The states of a drawing by the rows and columns they stand on, for finding which of them a
// region holds, and how many, at a cost that follows the lines the region crosses rather than
// the states it holds: an arrow along a row of thousands of states is one look at one row.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <quillmap/quillmap.hpp>
#include <vector>

namespace quillmap::diagram {

class StateLines {
 public:
  // An interval along a line where it may cross a region; with `each`, one whose states are
  // all to be tested (where the region could not say more).
  struct Chord {
    double low, high;
    bool each = false;
  };

  // How many states a region holds, and the first few of them by index.
  struct Found {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> first;  // increasing
  };

  // No state of this name is left out.
  static constexpr std::size_t kNoName = std::numeric_limits<std::size_t>::max();

  StateLines() = default;

  // `centres[s]` is where state s stands, or not finite when it is not to be found;
  // `names[s]` stands for its name: one of the states of that name, the same for all of them
  // (as a drawing's table of names keeps the last).
  StateLines(const std::vector<MapPoint>& centres, const std::vector<std::size_t>& names);

  // The states the region holds but those of the two names left out. A Region has
  //
  //   MapBox bounds() const;        every centre it holds lies within
  //   void chords(bool along_x, double at, std::vector<Chord>& out) const;
  //                                 adds intervals of the line y = at (along_x) or x = at that
  //                                 hold every centre on that line the region holds
  //   bool exact() const;           whether the chords are the region's own, but for a margin
  //                                 (convex pieces): then within a chord the centres between
  //                                 two that the region holds are held too
  //   bool holds(std::uint64_t s) const;   the test of one state
  //
  // A long run of centres within a chord is tested only at its ends when the chords are exact.
  // `first` holds the `limit` smallest indices when the states are numbered in reading order,
  // along each row and down each column, as a drawing's cells are; and all of them when there
  // are no more than `limit`. It keeps room for its work from one call to the next, so one
  // StateLines serves one thread.
  template <class Region>
  Found find(const Region& region, std::array<std::size_t, 2> left_out, std::size_t limit);

 private:
  // The lines of one direction: the coordinate across each line, and its items in order of
  // the coordinate along it.
  struct Family {
    std::vector<double> at;
    std::vector<std::uint32_t> start;  // each line's first item, and the end of the last
    std::vector<double> along;
    std::vector<std::uint32_t> state;
    // For each item, the next item of its line of another name (or the line's end), to step
    // over a run of the names left out at once.
    std::vector<std::uint32_t> run_end;
    // Each state's item (kNoItem for a state not found), and the items of the names of more
    // than one state by name, then position: how many of a name lie in a run of a line.
    std::vector<std::uint32_t> item_of;
    std::vector<std::pair<std::size_t, std::uint32_t>> by_name;
  };

  static constexpr std::uint32_t kNoItem = std::numeric_limits<std::uint32_t>::max();

  // The rows, or the columns from the rows' order of the states.
  static Family family(const std::vector<MapPoint>& centres, const std::vector<std::size_t>& names,
                       const std::vector<bool>& repeated, bool rows,
                       const std::vector<std::uint32_t>* by_rows = nullptr);

  std::uint64_t count_named(const Family& lines, std::size_t name, std::uint32_t begin,
                            std::uint32_t end) const;

  std::vector<std::size_t> names_;
  std::vector<bool> repeated_;  // for each state, whether other states share its name
  Family rows_;
  Family columns_;
  std::vector<Chord> chords_;
};

// Chords for regions near segments and boxes. Each adds to `out` where the line y = at (along_x)
// or x = at comes nearer than `reach` to the shape, widened by `margin` each way: with `reach`
// itself a margin more than the reach of a region's own test, a chord holds every point of
// the line the test holds, rounding and all.

// A margin far above the rounding of the arithmetic that finds the chords of a region near
// `near` (a square root's error near a tangent is the largest, some 1e-8 of the reach) and far
// below the distance between two states.
double chord_margin(const MapBox& near, double reach);

void segment_chord(MapPoint a, MapPoint b, bool along_x, double at, double reach, double margin,
                   std::vector<StateLines::Chord>& out);

void box_chord(const MapBox& box, bool along_x, double at, double reach, double margin,
               std::vector<StateLines::Chord>& out);

template <class Region>
StateLines::Found StateLines::find(const Region& region, std::array<std::size_t, 2> left_out,
                                   std::size_t limit) {
  // Short runs are tested state by state, which is what the drawing of a small machine meets.
  constexpr std::uint32_t kTestedOneByOne = 8;
  Found found;
  const MapBox bounds = region.bounds();
  const auto lines_within = [](const Family& lines, double low, double high) {
    const auto begin = std::lower_bound(lines.at.begin(), lines.at.end(), low);
    const auto end = std::upper_bound(begin, lines.at.end(), high);
    return std::array<std::size_t, 2>{static_cast<std::size_t>(begin - lines.at.begin()),
                                      static_cast<std::size_t>(end - lines.at.begin())};
  };
  const auto rows = lines_within(rows_, bounds.min_y, bounds.max_y);
  // Along the fewer lines: an arrow along a row crosses one row and many columns. (Either
  // finds the same; a region across a row or two, as most are, takes the rows unasked.)
  const auto columns =
      rows[1] - rows[0] <= 2 ? rows : lines_within(columns_, bounds.min_x, bounds.max_x);
  const bool along_x = rows[1] - rows[0] <= columns[1] - columns[0];
  const Family& lines = along_x ? rows_ : columns_;
  const auto [first_line, end_line] = along_x ? rows : columns;
  if (left_out[1] == left_out[0]) left_out[1] = kNoName;
  const auto left = [&](std::uint32_t s) {
    return names_[s] == left_out[0] || names_[s] == left_out[1];
  };
  const double along_low = along_x ? bounds.min_x : bounds.min_y;
  const double along_high = along_x ? bounds.max_x : bounds.max_y;
  const auto left_in = [&](std::uint32_t begin, std::uint32_t end) {
    std::uint64_t count = 0;
    for (const std::size_t name : left_out) {
      if (name != kNoName) count += count_named(lines, name, begin, end);
    }
    return count;
  };
  std::vector<Chord>& chords = chords_;
  for (std::size_t line = first_line; line < end_line; ++line) {
    const auto line_begin = lines.along.begin() + static_cast<std::ptrdiff_t>(lines.start[line]);
    const auto line_end = lines.along.begin() + static_cast<std::ptrdiff_t>(lines.start[line + 1]);
    // Most lines a region crosses hold no state within its bounds but its own ends'.
    {
      const auto begin = static_cast<std::uint32_t>(
          std::lower_bound(line_begin, line_end, along_low) - lines.along.begin());
      const auto end = static_cast<std::uint32_t>(
          std::upper_bound(line_begin, line_end, along_high) - lines.along.begin());
      if (end - begin == left_in(begin, end)) continue;
    }
    chords.clear();
    region.chords(along_x, lines.at[line], chords);
    std::sort(chords.begin(), chords.end(),
              [](const Chord& a, const Chord& b) { return a.low < b.low; });
    std::size_t merged = 0;
    for (const Chord& chord : chords) {
      if (merged > 0 && chord.low <= chords[merged - 1].high) {
        chords[merged - 1].high = std::max(chords[merged - 1].high, chord.high);
        chords[merged - 1].each = chords[merged - 1].each || chord.each;
      } else {
        chords[merged++] = chord;
      }
    }
    for (std::size_t c = 0; c < merged; ++c) {
      auto begin = static_cast<std::uint32_t>(
          std::lower_bound(line_begin, line_end, chords[c].low) - lines.along.begin());
      auto end = static_cast<std::uint32_t>(std::upper_bound(line_begin, line_end, chords[c].high) -
                                            lines.along.begin());
      if (end - begin <= kTestedOneByOne || !region.exact() || chords[c].each) {
        for (std::uint32_t i = begin; i < end; ++i) {
          const std::uint32_t s = lines.state[i];
          if (left(s) || !region.holds(s)) continue;
          ++found.count;
          found.first.push_back(s);
        }
        continue;
      }
      while (begin < end && !region.holds(lines.state[begin])) ++begin;
      while (end > begin && !region.holds(lines.state[end - 1])) --end;
      found.count += end - begin - left_in(begin, end);
      std::size_t taken = 0;
      for (std::uint32_t i = begin; i < end && taken < limit;) {
        if (left(lines.state[i])) {
          i = std::min(lines.run_end[i], end);
          continue;
        }
        found.first.push_back(lines.state[i++]);
        ++taken;
      }
    }
  }
  std::sort(found.first.begin(), found.first.end());
  if (found.first.size() > limit) found.first.resize(limit);
  return found;
}

}  // namespace quillmap::diagram
