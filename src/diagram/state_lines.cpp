/*
 * Groups the states into rows and columns of exactly equal coordinates, counts how many states of
 * a name lie in a run of a line, and finds where a line passes near a segment or a box. The
 * constructor marks the repeated names, sorts the rows, then derives the columns from the rows'
 * order. Within a family, an item number is a place in the sorted order, and lines, runs and name
 * counts are all half-open ranges of such numbers. The chord functions keep no state: each call
 * appends at most one interval to the caller's list.
 */
#include "diagram/state_lines.hpp"

#include <cmath>
#include <tuple>
#include <utility>

// The states of one drawing number far fewer than 2^32.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wshorten-64-to-32"
#endif

namespace quillmap::diagram {

namespace {

// Which states share their name with others.
std::vector<bool> repeated_names(const std::vector<std::size_t>& names) {
  std::vector<std::uint32_t> cells(names.size(), 0);
  for (const std::size_t name : names) {
    // Counting stops at 2, as only "more than one" matters.
    if (name < cells.size() && cells[name] < 2) ++cells[name];
  }
  std::vector<bool> repeated(names.size(), false);
  for (std::size_t s = 0; s < names.size(); ++s) {
    // A name outside the states' indices counts as repeated, so count_named finds it in by_name
    // instead of using it as an index into item_of.
    repeated[s] = names[s] >= cells.size() || cells[names[s]] > 1;
  }
  return repeated;
}

}  // namespace

// The initializers follow the members' declaration order: both families read repeated_, and the
// columns read the finished rows_.state.
StateLines::StateLines(const std::vector<MapPoint>& centres, const std::vector<std::size_t>& names)
    : names_(names),
      repeated_(repeated_names(names)),
      rows_(family(centres, names, repeated_, true)),
      columns_(family(centres, names, repeated_, false, &rows_.state)) {}

StateLines::Family StateLines::family(const std::vector<MapPoint>& centres,
                                      const std::vector<std::size_t>& names,
                                      const std::vector<bool>& repeated, bool rows,
                                      const std::vector<std::uint32_t>* by_rows) {
  const auto across = [&](std::uint32_t s) { return rows ? centres[s].y : centres[s].x; };
  const auto along = [&](std::uint32_t s) { return rows ? centres[s].x : centres[s].y; };
  std::vector<std::uint32_t> order;
  if (by_rows != nullptr) {
    // Sorted along the rows, then by x alone keeping that order: by x, then y, then index.
    order = *by_rows;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return across(a) < across(b); });
  } else {
    order.reserve(centres.size());
    for (std::uint32_t s = 0; s < centres.size(); ++s) {
      // A NaN would break the ordering that the sorts need. The columns start from this order, so
      // they omit the same states.
      if (std::isfinite(centres[s].x) && std::isfinite(centres[s].y)) order.push_back(s);
    }
    // A drawing's states come in reading order, already sorted along the rows.
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
      return std::tuple(across(a), along(a), a) < std::tuple(across(b), along(b), b);
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) {
      std::sort(order.begin(), order.end(), before);
    }
  }
  Family lines;
  lines.along.reserve(order.size());
  lines.state = order;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    const double at = across(order[i]);
    // Lines are split on exact equality, so the smallest difference in the coordinate starts a new
    // line.
    if (lines.at.empty() || lines.at.back() != at) {
      lines.at.push_back(at);
      lines.start.push_back(i);
    }
    lines.along.push_back(along(order[i]));
  }
  // The closing entry lets start[line + 1] end the last line too; with no states, start is just
  // {0} and there are no lines.
  lines.start.push_back(static_cast<std::uint32_t>(order.size()));
  lines.run_end.resize(order.size());
  for (std::size_t line = 0; line + 1 < lines.start.size(); ++line) {
    const std::uint32_t end = lines.start[line + 1];
    // Runs backwards because an item takes its run's end from the item after it: names 5, 5, 7 at
    // items 0 to 2 give 2, 2, 3.
    for (std::uint32_t i = end; i-- > lines.start[line];) {
      const bool same_next = i + 1 < end && names[order[i + 1]] == names[order[i]];
      lines.run_end[i] = same_next ? lines.run_end[i + 1] : i + 1;
    }
  }
  lines.item_of.assign(centres.size(), kNoItem);
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    lines.item_of[order[i]] = i;
    if (repeated[order[i]]) lines.by_name.emplace_back(names[order[i]], i);
  }
  std::sort(lines.by_name.begin(), lines.by_name.end());
  return lines;
}

std::uint64_t StateLines::count_named(const Family& lines, std::size_t name, std::uint32_t begin,
                                      std::uint32_t end) const {
  // A name of one state is that state's own.
  if (name < repeated_.size() && !repeated_[name]) {
    const std::uint32_t item = lines.item_of[name];
    return item != kNoItem && item >= begin && item < end ? 1 : 0;
  }
  // Pairs sort by name, then item, so the two bounds enclose the name's items in [begin, end).
  // With items 2, 5 and 9 under the name, the range 2 to 9 gives 2.
  const auto low = std::lower_bound(lines.by_name.begin(), lines.by_name.end(),
                                    std::pair<std::size_t, std::uint32_t>(name, begin));
  const auto high =
      std::lower_bound(low, lines.by_name.end(), std::pair<std::size_t, std::uint32_t>(name, end));
  return static_cast<std::uint64_t>(high - low);
}

double chord_margin(const MapBox& near, double reach) {
  // Grows with the coordinates, as rounding does; the 1 keeps it above zero at the origin with no
  // reach. Coordinates up to 1000 and a reach of 24 give about 1e-4.
  return 1e-7 * (1 + reach +
                 std::max({std::abs(near.min_x), std::abs(near.min_y), std::abs(near.max_x),
                           std::abs(near.max_y)}));
}

// In coordinates (u, v) along and across the line: the chords of the discs about the ends and
// of the band between them, which together make one interval, as the region they bound is
// convex.
void segment_chord(MapPoint a, MapPoint b, bool along_x, double at, double reach, double margin,
                   std::vector<StateLines::Chord>& out) {
  const double au = along_x ? a.x : a.y;
  const double av = along_x ? a.y : a.x;
  const double bu = along_x ? b.x : b.y;
  const double bv = along_x ? b.y : b.x;
  if (at < std::min(av, bv) - reach || at > std::max(av, bv) + reach) return;
  double low = INFINITY;
  double high = -INFINITY;
  const auto take = [&](double from, double to) {
    low = std::min(low, from);
    high = std::max(high, to);
  };
  for (const auto& [pu, pv] : {std::pair(au, av), std::pair(bu, bv)}) {
    const double off = at - pv;
    if (std::abs(off) < reach) {
      const double half = std::sqrt(std::max(0.0, reach * reach - off * off));
      take(pu - half, pu + half);
    }
  }
  const double du = bu - au;
  const double dv = bv - av;
  const double length_squared = du * du + dv * dv;
  const double off = at - av;
  // Finite ends far enough apart overflow when squared. The whole line is then given, with `each`
  // set so that its states are tested singly.
  if (!std::isfinite(length_squared)) {
    out.push_back(StateLines::Chord{-INFINITY, INFINITY, true});
    return;
  }
  // When both ends coincide there is no band, and the disc chord alone remains.
  if (length_squared > 0) {
    // Within `reach` of the line through a and b...
    double from = -INFINITY;
    double to = INFINITY;
    bool band = true;
    // The line runs parallel to the segment, so the band covers all of it or none.
    if (dv == 0) {
      band = std::abs(off) < reach;
    } else {
      // For a = (0, 0), b = (3, 4), reach 1 and the line y = 2, the middle is 1.5 and the half
      // width 1 * 5 / 4 = 1.25, giving 0.25 to 2.75.
      const double middle = au + du * off / dv;
      const double half = reach * std::sqrt(length_squared) / std::abs(dv);
      from = middle - half;
      to = middle + half;
    }
    // ... and between the perpendiculars through a and b.
    if (du == 0) {
      band = band && off * dv >= 0 && off * dv <= length_squared;
    } else {
      const double first = au - off * dv / du;
      const double last = au + (length_squared - off * dv) / du;
      // A negative du swaps the two crossings, hence the min and max.
      from = std::max(from, std::min(first, last));
      to = std::min(to, std::max(first, last));
    }
    if (band && from <= to) take(from, to);
  }
  // If nothing was taken, low is still above high and no chord is added.
  if (low <= high) out.push_back(StateLines::Chord{low - margin, high + margin});
}

void box_chord(const MapBox& box, bool along_x, double at, double reach, double margin,
               std::vector<StateLines::Chord>& out) {
  const double across_low = along_x ? box.min_y : box.min_x;
  const double across_high = along_x ? box.max_y : box.max_x;
  // The distance from the line to the box, 0 when the line crosses it.
  const double off = std::max({across_low - at, 0.0, at - across_high});
  if (!(off < reach)) return;
  // Past a side, the chord narrows as the corners' arcs do: a box 10 wide, 3 away from the line,
  // with reach 5 gives 4 more at each end.
  const double half = std::sqrt(reach * reach - off * off);
  out.push_back(StateLines::Chord{(along_x ? box.min_x : box.min_y) - half - margin,
                                  (along_x ? box.max_x : box.max_y) + half + margin});
}

}  // namespace quillmap::diagram
