#include "diagram/warnings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "diagram/position_table.hpp"
#include "format/value_description.hpp"
#include "text/control_escapes.hpp"

// The map counts parts and offsets in 64 bits, and this file indexes its lists with those counts
// directly. Where sizes are 32 bits (WebAssembly) every count still fits: a drawing of more than
// 2^32 parts could not be held in that memory.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wshorten-64-to-32"
#endif

namespace quillmap::diagram {

namespace {

// Each threshold leaves room for the error of the text width estimate (about a tenth either
// way) and for the strokes, so that only what a reader of the picture sees is reported.
// A name may run a little past the outline before it reads as spilling out of its circle.
constexpr double kNameWidthPerDiameter = 1.1;
// A loop's label is centred in the loop; a short one covers it and still reads as its label.
constexpr double kLoopLabelWidthPerDiameter = 1.5;
// Two boxes overlap when they share at least this much in both directions.
constexpr double kOverlapDepth = 2;
// A label or a path touches a circle when it comes this far inside the outline.
constexpr double kGraze = 2;
// The view box is written with two decimals.
constexpr double kClipSlack = 0.5;
// Points taken along an arc's curve to find what it passes through.
constexpr int kCurveSteps = 32;
// A self-loop is a circle of radius 2√2 about a point 11 from the centre of its state, whose
// circle has radius 8, and its label is centred on that point: in the document all of it
// scales with the state's radius.
constexpr double kLoopRadiusPerStateRadius = 2.8284271247461903 / 8;
// The least side of a square of the index of boxes: half the distance between two states.
constexpr double kBucket = 80;

using Indices = std::vector<std::uint64_t>;

using Point = MapPoint;

double width(const MapBox& box) {
  return box.max_x - box.min_x;
}

bool finite(const MapBox& box) {
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) &&
         std::isfinite(box.max_y);
}

// The box of both: each side the farther of the two.
MapBox united(const MapBox& a, const MapBox& b) {
  return MapBox{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y),
                std::max(a.max_x, b.max_x), std::max(a.max_y, b.max_y)};
}

MapBox circle_box(const MappedState& state) {
  return MapBox{state.centre.x - state.radius, state.centre.y - state.radius,
                state.centre.x + state.radius, state.centre.y + state.radius};
}

bool overlap(const MapBox& a, const MapBox& b) {
  return std::min(a.max_x, b.max_x) - std::max(a.min_x, b.min_x) >= kOverlapDepth &&
         std::min(a.max_y, b.max_y) - std::max(a.min_y, b.min_y) >= kOverlapDepth;
}

// Whether the box comes nearer the point than `reach` (which is positive): compared squared.
bool nearer_than(const MapBox& box, Point p, double reach) {
  const double dx = std::max({box.min_x - p.x, 0.0, p.x - box.max_x});
  const double dy = std::max({box.min_y - p.y, 0.0, p.y - box.max_y});
  return dx * dx + dy * dy < reach * reach;
}

// Whether the segment from a to b comes nearer the point than `reach` (which is positive).
bool nearer_than(Point p, Point a, Point b, double reach) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = dx * dx + dy * dy;
  double t = 0;
  if (length_squared > 0) {
    t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared, 0.0, 1.0);
  }
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey < reach * reach;
}

std::string quoted(std::string_view name) {
  std::string out = "'";
  text::append_escaping_controls(out, name);
  out += '\'';
  return out;
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string names_of(const Indices& states, const DrawingMap& map) {
  std::string names;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (i > 0) names += i + 1 == states.size() ? " and " : ", ";
    names += quoted(map.states[states[i]].name);
  }
  return names;
}

// The edges of the view box that the box passes, top and bottom first.
std::vector<std::string_view> cut_edges(const MapBox& box, const ViewBox& view) {
  std::vector<std::string_view> edges;
  if (box.min_y < view.y - kClipSlack) edges.push_back("top");
  if (box.max_y > view.y + view.height + kClipSlack) edges.push_back("bottom");
  if (box.min_x < view.x - kClipSlack) edges.push_back("left");
  if (box.max_x > view.x + view.width + kClipSlack) edges.push_back("right");
  return edges;
}

std::string_view sweep_name(format::Sweep sweep) {
  return sweep == format::Sweep::Clockwise ? "clockwise" : "anti-clockwise";
}

format::Sweep other(format::Sweep sweep) {
  return sweep == format::Sweep::Clockwise ? format::Sweep::AntiClockwise
                                           : format::Sweep::Clockwise;
}

// The stroke as a line of points: a straight arrow's two ends, or a cubic taken at even steps
// of its parameter.
struct Polyline {
  std::array<Point, kCurveSteps + 1> points;
  std::size_t count = 0;
};

Polyline polyline(const Stroke& stroke) {
  Polyline line;
  if (stroke.count != 4) {
    line.points[0] = stroke.points[0];
    line.points[1] = stroke.points[1];
    line.count = 2;
    return line;
  }
  const auto [p0, p1, p2, p3] = stroke.points;
  for (int i = 0; i <= kCurveSteps; ++i) {
    const double t = i / static_cast<double>(kCurveSteps);
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double e = 3 * u * t * t;
    const double f = t * t * t;
    line.points[line.count++] = Point{a * p0.x + b * p1.x + e * p2.x + f * p3.x,
                                      a * p0.y + b * p1.y + e * p2.y + f * p3.y};
  }
  return line;
}

// Boxes by the squares of a grid they touch, so that what lies near a box is found without
// comparing every pair. The squares cover the boxes' extent, as many as about twice the boxes
// (and never smaller than half the distance between two states), each listing its boxes in
// one array. Items and the counts of the squares are 32 bits: the index holds the circles or
// the labels of one drawing.
class BoxIndex {
 public:
  BoxIndex() = default;

  explicit BoxIndex(const std::vector<MapBox>& boxes) {
    std::size_t placed = 0;
    for (const MapBox& box : boxes) {
      if (!finite(box)) continue;
      if (placed++ == 0) {
        whole_ = box;
        continue;
      }
      whole_ = MapBox{std::min(whole_.min_x, box.min_x), std::min(whole_.min_y, box.min_y),
                      std::max(whole_.max_x, box.max_x), std::max(whole_.max_y, box.max_y)};
    }
    if (placed == 0) return;
    const double area = (whole_.max_x - whole_.min_x) * (whole_.max_y - whole_.min_y);
    side_ = std::max(kBucket, std::sqrt(area / (2 * static_cast<double>(placed))));
    per_side_ = 1 / side_;
    columns_ = static_cast<std::size_t>((whole_.max_x - whole_.min_x) / side_) + 1;
    rows_ = static_cast<std::size_t>((whole_.max_y - whole_.min_y) / side_) + 1;
    // The squares each box touches are found once, for the second pass and for each_near_item.
    touched_.reserve(boxes.size());
    starts_.assign(columns_ * rows_ + 1, 0);
    for (const MapBox& box : boxes) {
      touched_.push_back(squares(box));
      each_square(touched_.back(), [&](std::size_t square) { ++starts_[square + 1]; });
    }
    for (std::size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
    items_.resize(starts_.back());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::uint32_t item = 0; item < boxes.size(); ++item) {
      each_square(touched_[item], [&](std::size_t square) { items_[next[square]++] = item; });
    }
  }

  // Visits the items whose boxes share a square with `box`: each at least once, and more than
  // once when their boxes share more than one square with it.
  template <class Visit>
  void each_near(const MapBox& box, Visit&& visit) const {
    each_square(squares(box), [&](std::size_t square) {
      for (std::uint32_t i = starts_[square]; i < starts_[square + 1]; ++i) visit(items_[i]);
    });
  }

  // The same for the box of an item of the index.
  template <class Visit>
  void each_near_item(std::uint32_t item, Visit&& visit) const {
    if (item >= touched_.size()) return;
    each_square(touched_[item], [&](std::size_t square) {
      for (std::uint32_t i = starts_[square]; i < starts_[square + 1]; ++i) visit(items_[i]);
    });
  }

 private:
  // The columns x0 to x1 and the rows y0 to y1 a box touches; none (x0 > x1) for a box that
  // is not finite or an index of no boxes.
  struct Squares {
    std::uint32_t x0 = 1, x1 = 0, y0 = 1, y1 = 0;
  };

  Squares squares(const MapBox& box) const {
    if (columns_ == 0 || !finite(box)) return {};
    const auto clamped = [](double v, std::size_t count) {
      return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(count - 1)));
    };
    // Any increasing function of the coordinate places the boxes consistently.
    return Squares{clamped((box.min_x - whole_.min_x) * per_side_, columns_),
                   clamped((box.max_x - whole_.min_x) * per_side_, columns_),
                   clamped((box.min_y - whole_.min_y) * per_side_, rows_),
                   clamped((box.max_y - whole_.min_y) * per_side_, rows_)};
  }

  template <class Visit>
  void each_square(const Squares& touched, Visit&& visit) const {
    for (std::size_t y = touched.y0; y <= touched.y1; ++y) {
      for (std::size_t x = touched.x0; x <= touched.x1; ++x) visit(y * columns_ + x);
    }
  }

  MapBox whole_;
  double side_ = kBucket;
  double per_side_ = 1 / kBucket;
  std::size_t columns_ = 0;
  std::size_t rows_ = 0;
  std::vector<Squares> touched_;  // for each item
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> items_;
};

class Finder {
 public:
  Finder(const format::StateMachine& machine, const DrawingMap& map, const DrawingFacts& facts)
      : machine_(machine),
        map_(map),
        kept_(facts.kept),
        ends_(facts.ends),
        strokes_(facts.strokes) {}

  std::vector<Warning> run() {
    // One pass over the states and one over the transitions make the checks of a single part
    // and gather what the checks of pairs read into small arrays, so that the map's large
    // records are read once.
    each_state();
    each_transition();
    // One index holds the circles and then the labels: what a label overlaps is found with one
    // look at it, and what a stroke passes through with one look at the circles among it.
    index_ = BoxIndex(boxes_);
    through_state();
    // Overlapping transitions are found before label_overlap, which leaves out the pairs
    // found here.
    overlapping_transitions();
    label_overlap();
    duplicate_name();
    // Each check adds its own in the order of their transitions and then their states, but
    // for the labels' two checks and the groups of names, whose lists are sorted here.
    const auto before = [](const Warning& a, const Warning& b) {
      return std::tie(a.transitions, a.states) < std::tie(b.transitions, b.states);
    };
    std::size_t total = 0;
    for (std::vector<Warning>& list : found_) {
      const bool may_be_unsorted =
          &list == &of(WarningKind::LabelOverlap) || &list == &of(WarningKind::DuplicateName);
      if (may_be_unsorted && !std::is_sorted(list.begin(), list.end(), before)) {
        std::stable_sort(list.begin(), list.end(), before);
      }
      total += list.size();
    }
    // The unreachable states, the last kind and often most of the warnings, are written
    // straight into the result.
    const std::vector<bool> reached = reached_states();
    std::vector<Warning> all;
    all.reserve(total + unreached_count(reached));
    for (std::vector<Warning>& list : found_) {
      std::move(list.begin(), list.end(), std::back_inserter(all));
    }
    unreachable(reached, all);
    return all;
  }

 private:
  // The ends of transition t, when the facts hold them.
  const std::array<std::size_t, 2>* ends(std::uint64_t t) const {
    return t < ends_.size() ? &ends_[t] : nullptr;
  }

  const MappedText* text(std::uint64_t index) const {
    // The texts are every <text> in document order, so their indices follow one another.
    const std::vector<MappedText>& texts = map_.texts;
    if (texts.empty() || index < texts.front().index) return nullptr;
    const std::uint64_t at = index - texts.front().index;
    if (at < texts.size() && texts[at].index == index) return &texts[at];
    const auto found =
        std::lower_bound(texts.begin(), texts.end(), index,
                         [](const MappedText& t, std::uint64_t i) { return t.index < i; });
    return found != texts.end() && found->index == index ? &*found : nullptr;
  }

  std::string described(std::uint64_t t) const {
    const MappedTransition& transition = map_.transitions[t];
    if (const auto* loop = std::get_if<LoopState>(&transition.ends)) {
      return "the loop on " + quoted(loop->state);
    }
    const auto& ends = std::get<ArrowEnds>(transition.ends);
    return (transition.type == TransitionType::Arc ? "the arc from " : "the arrow from ") +
           quoted(ends.from) + " to " + quoted(ends.to);
  }

  // "from 'a' to 'b'" for an arrow or an arc.
  static std::string from_to(const MappedTransition& transition) {
    const auto* ends = std::get_if<ArrowEnds>(&transition.ends);
    if (ends == nullptr) return "";
    return "from " + quoted(ends->from) + " to " + quoted(ends->to);
  }

  const format::Transition* source(std::uint64_t t) const {
    return t < machine_.transitions.size() ? &machine_.transitions[t] : nullptr;
  }

  std::vector<Warning>& of(WarningKind kind) { return found_[static_cast<std::size_t>(kind)]; }

  void add_state(WarningKind kind, std::string message, std::uint64_t s) {
    of(kind).push_back(Warning{kind, std::move(message), map_.states[s].span, {s}, {}});
  }

  void add_transitions(WarningKind kind, std::string message, Indices transitions,
                       Indices states = {}) {
    const std::optional<Span> span = map_.transitions[transitions.front()].span;
    of(kind).push_back(
        Warning{kind, std::move(message), span, std::move(states), std::move(transitions)});
  }

  // Keeps each state's circle for the checks of what lies near it, and finds the names wider
  // than their circles or cut off at the picture's edges.
  void each_state() {
    const std::size_t count = map_.states.size();
    circles_.reserve(count);
    boxes_.reserve(count + map_.transitions.size());
    for (std::uint64_t s = 0; s < count; ++s) {
      const MappedState& state = map_.states[s];
      circles_.push_back(Circle{state.centre, state.radius});
      boxes_.push_back(circle_box(state));
      if (state.start && !start_) start_ = s;
      // What the state draws: its circle and its name.
      MapBox drawn = boxes_.back();
      bool wide = false;
      for (const std::uint64_t i : state.texts) {
        const MappedText* name = text(i);
        if (name == nullptr) continue;
        wide = wide || width(name->box) > kNameWidthPerDiameter * 2 * state.radius;
        drawn = united(drawn, name->box);
      }
      if (wide) {
        add_state(WarningKind::NameOverflow,
                  "the name " + quoted(state.name) + " is wider than its circle: shorten the name",
                  s);
      }
      if (within_view(drawn)) continue;
      const std::string edges = edges_outside(drawn);
      if (!edges.empty()) {
        add_state(WarningKind::Clipped,
                  "the name " + quoted(state.name) + " is cut off at " + edges +
                      ": shorten the name",
                  s);
      }
    }
  }

  // Makes the checks of each transition alone but the one of what its stroke passes through,
  // and keeps its type and its labels' boxes for the checks of pairs.
  void each_transition() {
    const std::size_t count = map_.transitions.size();
    types_.reserve(count);
    labels_.reserve(count);
    for (std::uint64_t t = 0; t < count; ++t) {
      const MappedTransition& transition = map_.transitions[t];
      types_.push_back(transition.type);
      if (transition.type == TransitionType::SelfArc) label_over_loop(t, transition);
      if (!transition.label.empty()) {
        for (const std::uint64_t i : transition.texts) {
          if (const MappedText* label = text(i); label != nullptr && width(label->box) > 0) {
            labels_.push_back(t);
            boxes_.push_back(label->box);
          }
        }
      }
      clipped(t, transition);
    }
  }

  void label_over_loop(std::uint64_t t, const MappedTransition& transition) {
    const auto* at = ends(t);
    if (at == nullptr) return;
    const std::uint64_t s = (*at)[0];
    const double loop = 2 * kLoopRadiusPerStateRadius * circles_[s].radius;
    for (const std::uint64_t i : transition.texts) {
      const MappedText* label = text(i);
      if (label == nullptr || !(width(label->box) > kLoopLabelWidthPerDiameter * loop)) continue;
      add_transitions(WarningKind::LabelOverLoop,
                      "the label " + quoted(transition.label) + " is much wider than " +
                          described(t) + ": shorten the label",
                      {t}, {s});
      return;
    }
  }

  // Transitions drawn on one path: a straight arrow and its reverse, an arc and the arc back on
  // the other sweep, or either twice; two loops on one side of a state.
  void overlapping_transitions() {
    // Where a transition is drawn, its ends in the order of their states: transitions on one
    // path have the same place.
    struct Place {
      std::uint64_t second;
      int shape;  // straight, arc, loop
      int side;   // the sweep as seen from the first state, or the loop's side
      bool reversed;
      std::uint64_t index;
      auto key() const { return std::tie(second, shape, side); }
    };
    const std::size_t count = std::min(machine_.transitions.size(), ends_.size());
    // Listed by their first state, each list in document order: a counting sort.
    std::vector<std::size_t> starts(map_.states.size() + 2, 0);
    const auto first_of = [&](std::uint64_t t) { return std::min(ends_[t][0], ends_[t][1]); };
    for (std::uint64_t t = 0; t < count; ++t) ++starts[first_of(t) + 2];
    for (std::size_t s = 2; s < starts.size(); ++s) starts[s] += starts[s - 1];
    std::vector<Place> places(count);
    for (std::uint64_t t = 0; t < count; ++t) {
      const format::Transition& transition = machine_.transitions[t];
      const std::uint64_t from = ends_[t][0];
      const std::uint64_t to = ends_[t][1];
      const bool reversed = to < from;
      Place place{reversed ? from : to, 0, 0, reversed, t};
      if (const auto* arc = std::get_if<format::Arc>(&transition)) {
        place.shape = 1;
        place.side = static_cast<int>(reversed ? other(arc->sweep) : arc->sweep);
      } else if (const auto* loop = std::get_if<format::SelfArc>(&transition)) {
        place.shape = 2;
        place.side = static_cast<int>(loop->position);
        place.reversed = false;
      }
      places[starts[first_of(t) + 1]++] = place;
    }
    // Within one state's list, the first of each place is paired with every later one. Short
    // lists are searched directly; a long one is sorted by place first.
    constexpr std::size_t kShortList = 8;
    for (std::size_t s = 0; s + 1 < starts.size() - 1; ++s) {
      const auto begin = places.begin() + static_cast<std::ptrdiff_t>(starts[s]);
      const auto end = places.begin() + static_cast<std::ptrdiff_t>(starts[s + 1]);
      if (end - begin < 2) continue;
      if (end - begin > static_cast<std::ptrdiff_t>(kShortList)) {
        std::sort(begin, end, [](const Place& a, const Place& b) {
          return std::tuple_cat(a.key(), std::tie(a.index)) <
                 std::tuple_cat(b.key(), std::tie(b.index));
        });
        for (auto group = begin; group != end;) {
          auto next = group + 1;
          while (next != end && next->key() == group->key()) ++next;
          for (auto again = group + 1; again != next; ++again) pair_up(*group, *again);
          group = next;
        }
        continue;
      }
      for (auto again = begin + 1; again != end; ++again) {
        for (auto first = begin; first != again; ++first) {
          if (first->key() == again->key()) {
            pair_up(*first, *again);
            break;
          }
        }
      }
    }
    std::sort(overlapping_.begin(), overlapping_.end());
    for (const auto& [first, again, reversed] : overlapping_) {
      add_transitions(WarningKind::OverlappingTransitions, overlap_message(first, again, reversed),
                      {first, again});
    }
  }

  template <class Place>
  void pair_up(const Place& first, const Place& again) {
    overlapping_.push_back({first.index, again.index, first.reversed != again.reversed});
  }

  std::string overlap_message(std::uint64_t a, std::uint64_t b, bool reversed) const {
    const MappedTransition& first = map_.transitions[a];
    const MappedTransition& second = map_.transitions[b];
    const format::Transition* drawn = source(a);
    switch (first.type) {
      case TransitionType::Straight:
        if (reversed) {
          return "the arrows " + from_to(first) + " and " + from_to(second) +
                 " lie on one line: draw both as arcs with \"sweep\": \"clockwise\"";
        }
        return described(a) + " is drawn twice: join the two labels into one transition";
      case TransitionType::Arc: {
        const auto* arc = drawn != nullptr ? std::get_if<format::Arc>(drawn) : nullptr;
        const format::Sweep sweep = arc != nullptr ? arc->sweep : format::Sweep::Clockwise;
        if (reversed) {
          return "the arcs " + from_to(first) + " and " + from_to(second) +
                 " lie on one curve: use \"sweep\": \"" + std::string(sweep_name(sweep)) +
                 "\" for both";
        }
        return described(a) + " is drawn twice: join the two labels into one transition, or use " +
               "\"sweep\": \"" + std::string(sweep_name(other(sweep))) + "\" for one of them";
      }
      case TransitionType::SelfArc: {
        // The other side may hold a loop too: only joining them is sure to cure it.
        const auto* on = std::get_if<LoopState>(&first.ends);
        const Warning pair{WarningKind::OverlappingTransitions, "", std::nullopt, {}, {a, b}};
        return "two loops on " + quoted(on != nullptr ? on->state : std::string()) +
               " lie on one circle: " + unfixed_advice(pair, map_);
      }
    }
    return "";
  }

  bool overlapping(std::uint64_t a, std::uint64_t b) const {
    const std::tuple<std::uint64_t, std::uint64_t, bool> low{std::min(a, b), std::max(a, b), false};
    const auto found = std::lower_bound(overlapping_.begin(), overlapping_.end(), low);
    return found != overlapping_.end() && std::get<0>(*found) == std::get<0>(low) &&
           std::get<1>(*found) == std::get<1>(low);
  }

  void label_overlap() {
    const std::size_t circles = circles_.size();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;   // of transitions
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covers;  // transition, state
    for (std::uint32_t l = 0; l < labels_.size(); ++l) {
      const std::uint32_t item = static_cast<std::uint32_t>(circles + l);
      const std::uint64_t t = labels_[l];
      const MapBox& box = boxes_[item];
      index_.each_near_item(item, [&](std::uint32_t near) {
        if (near < circles) {
          const Circle& circle = circles_[near];
          const double inside = circle.radius - kGraze;
          if (inside > 0 && nearer_than(box, circle.centre, inside)) covers.emplace_back(t, near);
          return;
        }
        const std::uint64_t other_t = labels_[near - circles];
        if (near <= item || other_t == t) return;
        if (overlap(box, boxes_[near]) && !overlapping(t, other_t)) {
          pairs.emplace_back(std::min(t, other_t), std::max(t, other_t));
        }
      });
    }
    const auto unique = [](auto& list) {
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    };
    unique(pairs);
    unique(covers);
    for (const auto& [a, b] : pairs) {
      add_transitions(WarningKind::LabelOverlap,
                      "the labels " + quoted(map_.transitions[a].label) + " and " +
                          quoted(map_.transitions[b].label) +
                          " overlap: shorten one of them, or move their states apart",
                      {a, b});
    }
    for (const auto& [t, s] : covers) {
      const std::string name = quoted(map_.states[s].name);
      add_transitions(WarningKind::LabelOverlap,
                      "the label " + quoted(map_.transitions[t].label) + " of " + described(t) +
                          " overlaps the state " + name +
                          ": shorten the label, or leave an empty cell beside " + name,
                      {t}, {s});
    }
  }

  // Whether the box lies inside the view box, as nearly everything drawn does: tested here,
  // where the checks of every part can inline it, before edges_outside says which edges it
  // crosses.
  bool within_view(const MapBox& box) const {
    const ViewBox& view = map_.view_box;
    return box.min_y >= view.y - kClipSlack && box.max_y <= view.y + view.height + kClipSlack &&
           box.min_x >= view.x - kClipSlack && box.max_x <= view.x + view.width + kClipSlack;
  }

  std::string edges_outside(const MapBox& box) const {
    if (within_view(box)) return {};
    const std::vector<std::string_view> edges = cut_edges(box, map_.view_box);
    if (edges.empty()) return {};
    std::string out = "the picture's ";
    for (std::size_t i = 0; i < edges.size(); ++i) {
      if (i > 0) out += " and ";
      out += edges[i];
    }
    out += edges.size() == 1 ? " edge" : " edges";
    return out;
  }

  void clipped(std::uint64_t t, const MappedTransition& transition) {
    if (within_view(transition.extent)) return;
    const std::string edges = edges_outside(transition.extent);
    if (edges.empty()) return;
    add_transitions(WarningKind::Clipped, described(t) + " is cut off at " + edges + ": ", {t});
    Warning& added = of(WarningKind::Clipped).back();
    added.message += unfixed_advice(added, map_);
  }

  void through_state() {
    for (std::uint64_t t = 0; t < types_.size(); ++t) {
      if (types_[t] != TransitionType::SelfArc) through_state(t);
    }
  }

  void through_state(std::uint64_t t) {
    if (t >= strokes_.size() || t >= ends_.size() || strokes_[t].count == 0) return;
    const Stroke& stroke = strokes_[t];
    // The curve lies within the box of its control points.
    const Point first = stroke.points[0];
    MapBox reach{first.x, first.y, first.x, first.y};
    for (std::size_t i = 1; i < stroke.count; ++i) {
      const Point p = stroke.points[i];
      reach = MapBox{std::min(reach.min_x, p.x), std::min(reach.min_y, p.y),
                     std::max(reach.max_x, p.x), std::max(reach.max_y, p.y)};
    }
    // The states whose circles come near the stroke's box, as few do; then those the stroke
    // itself comes near.
    Indices passed;
    const MappedTransition& transition = map_.transitions[t];
    index_.each_near(reach, [&](std::uint32_t s) {
      if (s >= circles_.size() || s == ends_[t][0] || s == ends_[t][1]) return;
      const Circle& circle = circles_[s];
      const double inside = circle.radius - kGraze;
      if (!(inside > 0 && nearer_than(reach, circle.centre, inside))) return;
      // An earlier cell of an end's name is not an end, but is left to duplicate-name.
      const std::string& name = map_.states[s].name;
      const auto* ends = std::get_if<ArrowEnds>(&transition.ends);
      if (ends != nullptr && (name == ends->from || name == ends->to)) return;
      passed.push_back(s);
    });
    if (passed.empty()) return;
    std::sort(passed.begin(), passed.end());
    passed.erase(std::unique(passed.begin(), passed.end()), passed.end());
    const Polyline line = polyline(stroke);
    const auto missed = [&](std::uint64_t s) {
      const Circle& circle = circles_[s];
      const double inside = circle.radius - kGraze;
      for (std::size_t i = 1; i < line.count; ++i) {
        if (nearer_than(circle.centre, line.points[i - 1], line.points[i], inside)) return false;
      }
      return true;
    };
    passed.erase(std::remove_if(passed.begin(), passed.end(), missed), passed.end());
    if (passed.empty()) return;
    std::string message = described(t) + " passes through " + names_of(passed, map_) + ": ";
    add_transitions(WarningKind::ThroughState, std::move(message), {t}, std::move(passed));
    Warning& added = of(WarningKind::ThroughState).back();
    added.message += unfixed_advice(added, map_);
  }

  void duplicate_name() {
    // A cell whose name the table gives to a later cell; then all cells of that name.
    std::vector<std::pair<std::string_view, std::uint64_t>> repeated;
    for (std::uint64_t s = 0; s < map_.states.size(); ++s) {
      if (kept_[s] != s) repeated.emplace_back(map_.states[s].name, s);
    }
    if (repeated.empty()) return;
    const std::size_t earlier = repeated.size();
    for (std::size_t r = 0; r < earlier; ++r) {
      repeated.emplace_back(repeated[r].first, kept_[repeated[r].second]);
    }
    std::sort(repeated.begin(), repeated.end());
    repeated.erase(std::unique(repeated.begin(), repeated.end()), repeated.end());
    for (std::size_t group = 0; group < repeated.size();) {
      std::size_t end = group + 1;
      while (end < repeated.size() && repeated[end].first == repeated[group].first) ++end;
      Indices cells;
      for (std::size_t k = group; k < end; ++k) cells.push_back(repeated[k].second);
      std::string message = std::to_string(cells.size()) + " cells are named " +
                            quoted(repeated[group].first) +
                            ": the start and every transition go to the last of them; give " +
                            "each cell its own name";
      const std::optional<Span> span = map_.states[cells[1]].span;
      of(WarningKind::DuplicateName)
          .push_back(
              Warning{WarningKind::DuplicateName, std::move(message), span, std::move(cells), {}});
      group = end;
    }
  }

  // Which states a path from the start reaches; none without a start.
  std::vector<bool> reached_states() const {
    std::vector<bool> reached(map_.states.size(), false);
    if (!start_) return reached;
    // The start marker points at the cell its name stands for.
    std::uint64_t start = *start_;
    if (start < kept_.size()) start = kept_[start];
    // Each state's successors, listed together: `first[s]` to `first[s + 1]` in `to`.
    std::vector<std::uint64_t> first(map_.states.size() + 1, 0);
    const auto each_edge = [&](auto&& visit) {
      for (std::uint64_t t = 0; t < types_.size(); ++t) {
        if (types_[t] == TransitionType::SelfArc) continue;
        if (t < ends_.size()) visit(ends_[t][0], ends_[t][1]);
      }
    };
    each_edge([&](std::uint64_t from, std::uint64_t) { ++first[from + 1]; });
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    std::vector<std::uint64_t> to(first.back());
    std::vector<std::uint64_t> fill(first.begin(), first.end() - 1);
    each_edge([&](std::uint64_t from, std::uint64_t end) { to[fill[from]++] = end; });

    std::vector<std::uint64_t> next{start};
    reached[start] = true;
    while (!next.empty()) {
      const std::uint64_t s = next.back();
      next.pop_back();
      for (std::uint64_t e = first[s]; e < first[s + 1]; ++e) {
        if (!reached[to[e]]) {
          reached[to[e]] = true;
          next.push_back(to[e]);
        }
      }
    }
    return reached;
  }

  // An earlier cell of a repeated name is reported as such, not as unreachable as well.
  bool unreachable(const std::vector<bool>& reached, std::uint64_t s) const {
    return start_ && !reached[s] && kept_[s] == s;
  }

  std::size_t unreached_count(const std::vector<bool>& reached) const {
    std::size_t count = 0;
    for (std::uint64_t s = 0; s < reached.size(); ++s) count += unreachable(reached, s);
    return count;
  }

  void unreachable(const std::vector<bool>& reached, std::vector<Warning>& out) const {
    if (!start_) return;
    // A machine can leave most of its states unreached: each message is written once into
    // its own buffer.
    const std::string opening =
        "no transition leads from the start " + quoted(map_.start.state) + " to '";
    constexpr std::string_view kClosing = "': add one, or remove the state";
    for (std::uint64_t s = 0; s < map_.states.size(); ++s) {
      if (!unreachable(reached, s)) continue;
      const MappedState& state = map_.states[s];
      std::string message;
      message.reserve(opening.size() + state.name.size() + kClosing.size());
      message += opening;
      text::append_escaping_controls(message, state.name);
      message += kClosing;
      out.push_back(Warning{WarningKind::Unreachable, std::move(message), state.span, {s}, {}});
    }
  }

  const format::StateMachine& machine_;
  const DrawingMap& map_;
  const std::vector<std::size_t>& kept_;  // for each state, the state its name stands for
  const std::vector<std::array<std::size_t, 2>>& ends_;
  const std::vector<Stroke>& strokes_;
  // Each state's circle, in the order of the map's states.
  struct Circle {
    Point centre;
    double radius;
  };
  std::vector<Circle> circles_;
  // The first state marked as the start, if any.
  std::optional<std::uint64_t> start_;
  // Each transition's type, and the transition of each label drawn (an empty label draws none).
  std::vector<TransitionType> types_;
  std::vector<std::uint64_t> labels_;
  // The boxes of the circles, then those of the labels, and their index.
  std::vector<MapBox> boxes_;
  BoxIndex index_;
  // Pairs of transitions on one path, the earlier first, and whether they run opposite ways.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>> overlapping_;
  // What each check found, kind by kind in the order of WarningKind.
  std::array<std::vector<Warning>, static_cast<std::size_t>(WarningKind::Unreachable) + 1> found_;
};

}  // namespace

std::vector<Warning> find_warnings(const format::StateMachine& machine, const DrawingMap& map,
                                   const DrawingFacts& facts) {
  return Finder(machine, map, facts).run();
}

std::string unfixed_advice(const Warning& warning, const DrawingMap& map) {
  if (warning.kind == WarningKind::OverlappingTransitions) {
    const bool loops = std::all_of(
        warning.transitions.begin(), warning.transitions.end(),
        [&](std::uint64_t t) { return map.transitions[t].type == TransitionType::SelfArc; });
    return loops && !warning.transitions.empty() ? "join their labels into one transition" : "";
  }
  if (warning.kind == WarningKind::ThroughState) {
    return "move " + names_of(warning.states, map) + " out of its way";
  }
  if (warning.kind != WarningKind::Clipped || warning.transitions.size() != 1) return {};
  const MappedTransition& transition = map.transitions[warning.transitions[0]];
  if (transition.type != TransitionType::Arc) return "shorten the label";
  // Empty rows and columns widen nothing: the view box holds the states, not the grid.
  const std::vector<std::string_view> edges = cut_edges(transition.extent, map.view_box);
  const bool across = std::find(edges.begin(), edges.end(), "top") != edges.end() ||
                      std::find(edges.begin(), edges.end(), "bottom") != edges.end();
  return std::string("move one of its states to another ") + (across ? "row" : "column") +
         ", or draw with fit";
}

}  // namespace quillmap::diagram
