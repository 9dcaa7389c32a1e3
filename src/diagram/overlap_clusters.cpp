#include "diagram/overlap_clusters.hpp"

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "geometry/bit_cast.hpp"

// The labels of one drawing number far fewer than 2^32, and so do the nodes over them.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wshorten-64-to-32"
#endif

namespace quillmap::diagram {

DisjointSets::DisjointSets(std::size_t count) : parent_(count), rank_(count, 0) {
  std::iota(parent_.begin(), parent_.end(), std::size_t{0});
}

std::size_t DisjointSets::find(std::size_t item) {
  std::size_t root = item;
  while (parent_[root] != root) root = parent_[root];
  while (parent_[item] != root) item = std::exchange(parent_[item], root);
  return root;
}

void DisjointSets::join(std::size_t a, std::size_t b) {
  a = find(a);
  b = find(b);
  if (a == b) return;
  if (rank_[a] < rank_[b]) std::swap(a, b);
  parent_[b] = a;
  if (rank_[a] == rank_[b]) ++rank_[a];
}

namespace {

// Doubles in order as unsigned integers: each finite double's successor is the next integer.
std::uint64_t ordered(double value) {
  const auto bits = geometry::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double from_ordered(std::uint64_t key) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return geometry::bit_cast<double>((key & kSign) != 0 ? key & ~kSign : ~key);
}

// Two boxes overlap when, each way, the nearer of their far sides less the farther of their
// near sides is at least `depth`. Rounding is monotonic, so that difference is at least `depth`
// exactly when each far side less each near side is: when each box's near side is at most the
// other's last start, the largest number that its far side less it still leaves `depth`. A box
// is thus the closed interval from its near side to its last start each way, empty when the box
// is too thin to overlap anything, and two boxes overlap exactly when these intervals meet.
// The last start is mostly the far side less the depth, or the double before; where it is not,
// it is found by halving the doubles between one that leaves the depth and one that does not
// (the far side itself): near zero, where doubles are dense, there are too many to step through.
double last_start(double far, double depth) {
  // Mostly the difference itself, or the double before it.
  const double guess = far - depth;
  const std::uint64_t at = ordered(guess);
  if (far - guess >= depth) {
    if (!(far - from_ordered(at + 1) >= depth)) return guess;
  } else if (const double before = from_ordered(at - 1); far - before >= depth) {
    return before;
  }
  const double step = from_ordered(ordered(far) + 1) - far;
  std::uint64_t leaves = ordered(far - 2 * depth - 4 * step);
  std::uint64_t short_of = ordered(far);
  while (short_of - leaves > 1) {
    const std::uint64_t middle = leaves + (short_of - leaves) / 2;
    if (far - from_ordered(middle) >= depth) {
      leaves = middle;
    } else {
      short_of = middle;
    }
  }
  return from_ordered(leaves);
}

struct Interval {
  double low, high;
};

struct Closed {
  Interval x, y;
  std::uint32_t owner;
  std::uint32_t y_low = 0, y_high = 0;  // the y interval as leaves of the sweep's tree
};

bool meet(const Closed& a, const Closed& b) {
  return a.x.low <= b.x.high && b.x.low <= a.x.high && a.y.low <= b.y.high && b.y.low <= a.y.high;
}

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The boxes are swept from left to right, each joined with those before it that it overlaps:
// a box still open where the new one starts (its x interval reaches it) and whose y interval
// meets the new one's. The open boxes are found through a segment tree over the y intervals'
// ends, where each box stands at the O(log n) nodes that cover its interval exactly. Two
// intervals meet exactly when a node of one is the other's node or lies above or below one of
// them, so a new box looks at the boxes standing at its nodes and at every node above them,
// and at those standing anywhere below its nodes, which each node above lists as it is passed.
//
// Looking at every one of those would be quadratic in a pile of boxes over one another: each
// new box would meet all the boxes before it. But every box a new box looks at in one node's
// list overlaps it, so once they are joined with it they are one cluster, and of them only the
// one that stays open longest (the farthest last start in x) can matter to a later box: any
// later box that one of them would overlap it overlaps too. Each list is cut to that one box as
// it is read, so each box entered into a list is looked at once and then kept or dropped, and
// the sweep costs O(n log n) in all. The boxes standing at one node are read, and cut, by every
// box that stands there, before it is added, so each node holds at most one of them.
class Sweep {
 public:
  Sweep(std::vector<Closed> boxes, std::size_t leaves, DisjointSets& sets)
      : boxes_(std::move(boxes)),
        sets_(sets),
        leaves_(leaves),
        standing_(4 * leaves, kNone),
        below_(4 * leaves, kNone) {}

  void run() {
    std::vector<std::uint32_t> order(boxes_.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::pair(boxes_[a].x.low, a) < std::pair(boxes_[b].x.low, b);
    });
    for (const std::uint32_t box : order) {
      current_ = box;
      visit(1, 0, static_cast<std::uint32_t>(leaves_ - 1));
    }
  }

 private:
  struct Entry {
    std::uint32_t box;
    std::uint32_t next;
  };

  // Whether `box`, which starts no later than the current box, is still open where it starts.
  bool open(std::uint32_t box) const { return boxes_[box].x.high >= boxes_[current_].x.low; }

  std::size_t cluster(std::uint32_t box) { return sets_.find(boxes_[box].owner); }

  // The one of two boxes in one cluster that a later box should meet: the longer open.
  std::uint32_t longer(std::uint32_t a, std::uint32_t b) const {
    if (a == kNone) return b;
    if (b == kNone) return a;
    return boxes_[b].x.high > boxes_[a].x.high ? b : a;
  }

  // Joins the current box with the box standing at the node, if it is still open, and gives
  // back whichever of the two a later box should meet.
  std::uint32_t meet_standing(std::size_t node) {
    const std::uint32_t standing = standing_[node];
    if (standing == kNone || !open(standing)) return kNone;
    sets_.join(boxes_[standing].owner, boxes_[current_].owner);
    return standing;
  }

  // Joins the current box with every open box listed below the node, and cuts the list to
  // the one of them open longest.
  void meet_below(std::size_t node) {
    const std::uint32_t head = below_[node];
    std::uint32_t kept = kNone;
    for (std::uint32_t e = head; e != kNone; e = entries_[e].next) {
      const std::uint32_t box = entries_[e].box;
      if (!open(box)) continue;
      sets_.join(boxes_[box].owner, boxes_[current_].owner);
      kept = longer(kept, box);
    }
    if (kept == kNone) {
      below_[node] = kNone;
    } else {
      entries_[head] = Entry{kept, kNone};
    }
  }

  void push_below(std::size_t node, std::uint32_t box) {
    // Most boxes entered one after the other belong to one cluster: the head keeps the longer.
    if (const std::uint32_t head = below_[node]; head != kNone) {
      const std::uint32_t other = entries_[head].box;
      if (open(other) && cluster(other) == cluster(box)) {
        entries_[head].box = longer(other, box);
        return;
      }
    }
    entries_.push_back(Entry{box, below_[node]});
    below_[node] = static_cast<std::uint32_t>(entries_.size() - 1);
  }

  void visit(std::size_t node, std::uint32_t low, std::uint32_t high) {
    const Closed& box = boxes_[current_];
    if (box.y_high < low || high < box.y_low) return;
    const std::uint32_t met = meet_standing(node);
    if (box.y_low <= low && high <= box.y_high) {
      meet_below(node);
      standing_[node] = longer(met, current_);
      return;
    }
    push_below(node, current_);
    const std::uint32_t middle = low + (high - low) / 2;
    visit(2 * node, low, middle);
    visit(2 * node + 1, middle + 1, high);
  }

  std::vector<Closed> boxes_;
  DisjointSets& sets_;
  std::size_t leaves_;
  std::vector<std::uint32_t> standing_;  // for each node, the box standing there, if any
  std::vector<std::uint32_t> below_;     // for each node, its list of boxes below it
  std::vector<Entry> entries_;
  std::uint32_t current_ = 0;
};

// Joins the boxes that meet by comparing those that share a square of a grid, as a drawing's
// labels mostly lie each in a square or two with a few others: cheaper than the sweep, and
// linear while no box spans many squares and no square holds many boxes. Where one does (a
// pile of boxes, or a box across the picture), it joins nothing and says so, and the sweep
// takes them all. Two boxes that meet share the square of the corner where their overlap
// starts, as the squares follow the coordinates in order.
bool joined_in_squares(const std::vector<Closed>& boxes, DisjointSets& sets) {
  constexpr std::size_t kMostSquares = 8;
  constexpr std::uint32_t kMostInSquare = 24;
  Interval x = boxes[0].x;
  Interval y = boxes[0].y;
  double sides = 0;
  for (const Closed& box : boxes) {
    x = Interval{std::min(x.low, box.x.low), std::max(x.high, box.x.high)};
    y = Interval{std::min(y.low, box.y.low), std::max(y.high, box.y.high)};
    sides += std::max(box.x.high - box.x.low, box.y.high - box.y.low);
  }
  // About two squares for each box, and no fewer boxes than squares along either side; never
  // smaller than the boxes are on the whole.
  const auto count = static_cast<double>(boxes.size());
  const double width = x.high - x.low;
  const double height = y.high - y.low;
  double side = std::max({std::sqrt(width * height / (2 * count)), width / (2 * count),
                          height / (2 * count), sides / count});
  if (!(side > 0 && std::isfinite(side))) side = 1;
  const double per_side = 1 / side;
  const auto columns = static_cast<std::size_t>(width * per_side) + 1;
  const auto rows = static_cast<std::size_t>(height * per_side) + 1;
  const auto column = [&](double v) {
    return std::min(static_cast<std::size_t>((v - x.low) * per_side), columns - 1);
  };
  const auto row = [&](double v) {
    return std::min(static_cast<std::size_t>((v - y.low) * per_side), rows - 1);
  };
  const auto each_square = [&](const Closed& box, auto&& visit) {
    const std::size_t x1 = column(box.x.high);
    const std::size_t y1 = row(box.y.high);
    for (std::size_t r = row(box.y.low); r <= y1; ++r) {
      for (std::size_t c = column(box.x.low); c <= x1; ++c) visit(r * columns + c);
    }
  };
  std::vector<std::uint32_t> starts(columns * rows + 1, 0);
  for (const Closed& box : boxes) {
    const std::size_t spanned =
        (column(box.x.high) - column(box.x.low) + 1) * (row(box.y.high) - row(box.y.low) + 1);
    if (spanned > kMostSquares) return false;
    bool crowded = false;
    each_square(box, [&](std::size_t square) {
      crowded = ++starts[square + 1] > kMostInSquare || crowded;
    });
    if (crowded) return false;
  }
  for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  std::vector<std::uint32_t> items(starts.back());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::uint32_t b = 0; b < boxes.size(); ++b) {
    each_square(boxes[b], [&](std::size_t square) { items[next[square]++] = b; });
  }
  for (std::size_t square = 0; square + 1 < starts.size(); ++square) {
    for (std::uint32_t i = starts[square]; i < starts[square + 1]; ++i) {
      for (std::uint32_t j = i + 1; j < starts[square + 1]; ++j) {
        const Closed& a = boxes[items[i]];
        const Closed& b = boxes[items[j]];
        if (meet(a, b)) sets.join(a.owner, b.owner);
      }
    }
  }
  return true;
}

}  // namespace

void join_overlapping(const std::vector<MapBox>& boxes, const std::vector<std::uint64_t>& owners,
                      double depth, DisjointSets& sets) {
  std::vector<Closed> closed;
  closed.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const MapBox& b = boxes[i];
    if (!(std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) &&
          std::isfinite(b.max_y))) {
      continue;
    }
    const Interval x{b.min_x, last_start(b.max_x, depth)};
    const Interval y{b.min_y, last_start(b.max_y, depth)};
    if (!(x.low <= x.high && y.low <= y.high)) continue;
    closed.push_back(Closed{x, y, static_cast<std::uint32_t>(owners[i])});
  }
  if (closed.empty() || joined_in_squares(closed, sets)) return;
  std::vector<double> ends;
  ends.reserve(2 * closed.size());
  for (const Closed& box : closed) {
    ends.push_back(box.y.low);
    ends.push_back(box.y.high);
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  const auto leaf = [&](double v) {
    return static_cast<std::uint32_t>(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin());
  };
  for (Closed& box : closed) {
    box.y_low = leaf(box.y.low);
    box.y_high = leaf(box.y.high);
  }
  Sweep(std::move(closed), ends.size(), sets).run();
}

}  // namespace quillmap::diagram
