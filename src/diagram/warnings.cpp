#include "diagram/warnings.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "diagram/overlap_clusters.hpp"
#include "diagram/position_table.hpp"
#include "diagram/state_lines.hpp"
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
// How many states or labels a message names before it gives the number of the rest.
constexpr std::size_t kNamed = 3;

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
  return MapBox{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
                std::max(a.max_y, b.max_y)};
}

MapBox circle_box(const MappedState& state) {
  return MapBox{state.centre.x - state.radius, state.centre.y - state.radius,
                state.centre.x + state.radius, state.centre.y + state.radius};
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

// A count as a message writes it: its digits in groups of three with commas between
// ("7,995"). Transitions are named by their numbers alone ("transitions 999, 1000 and 1001"),
// where commas within the numbers would read as the list's own.
std::string counted(std::uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'": the items of a list of `total`, of which `named`
// are the first; past them the rest are counted, "'a', 'b', 'c' and 7,995 more".
std::string listed(const std::vector<std::string>& named, std::uint64_t total) {
  std::string out;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i > 0) out += i + 1 == named.size() && total == named.size() ? " and " : ", ";
    out += named[i];
  }
  if (total > named.size()) out += " and " + counted(total - named.size()) + " more";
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
    line.points[line.count++] =
        Point{a * p0.x + b * p1.x + e * p2.x + f * p3.x, a * p0.y + b * p1.y + e * p2.y + f * p3.y};
  }
  return line;
}

MapBox widened(const MapBox& box, double by) {
  return MapBox{box.min_x - by, box.min_y - by, box.max_x + by, box.max_y + by};
}

// The states whose circles each come more than kGraze inside: the state test of what a stroke
// passes through and of what a label covers.
struct Circles {
  const std::vector<MapPoint>* centres;
  const std::vector<double>* radii;
  // The deepest reach into any circle, and whether every circle has the same radius (so that
  // the chords found with it are every circle's own).
  double inside = 0;
  bool uniform = true;

  double inside_of(std::uint64_t s) const { return (*radii)[s] - kGraze; }
  Point centre(std::uint64_t s) const { return (*centres)[s]; }
};

// Where a straight arrow's or an arc's stroke comes inside circles: near its box and near
// one of its segments. Most strokes come near no state but their ends, so the line of points
// is made only when a state is to be tested.
struct StrokeRegion {
  const Circles& circles;
  const Stroke& stroke;
  MapBox reach;
  double radius;  // the circles' reach, and a margin more
  double margin;
  mutable std::optional<Polyline> made{};

  const Polyline& line() const {
    if (!made) made = polyline(stroke);
    return *made;
  }
  MapBox bounds() const { return widened(reach, radius + margin); }
  bool exact() const { return circles.uniform; }
  void chords(bool along_x, double at, std::vector<StateLines::Chord>& out) const {
    const Polyline& points = line();
    for (std::size_t i = 1; i < points.count; ++i) {
      segment_chord(points.points[i - 1], points.points[i], along_x, at, radius, margin, out);
    }
  }
  bool holds(std::uint64_t s) const {
    const double inside = circles.inside_of(s);
    const Point centre = circles.centre(s);
    if (!(inside > 0 && nearer_than(reach, centre, inside))) return false;
    const Polyline& points = line();
    for (std::size_t i = 1; i < points.count; ++i) {
      if (nearer_than(centre, points.points[i - 1], points.points[i], inside)) return true;
    }
    return false;
  }
};

// Where a label's box comes inside circles.
struct BoxRegion {
  const Circles& circles;
  MapBox box;
  double radius;
  double margin;

  MapBox bounds() const { return widened(box, radius + margin); }
  bool exact() const { return circles.uniform; }
  void chords(bool along_x, double at, std::vector<StateLines::Chord>& out) const {
    box_chord(box, along_x, at, radius, margin, out);
  }
  bool holds(std::uint64_t s) const {
    const double inside = circles.inside_of(s);
    return inside > 0 && nearer_than(box, circles.centre(s), inside);
  }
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
    lines_ = StateLines(centres_, kept_);
    through_state();
    // Transitions on one path are found before label_overlap, which takes their labels as one.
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

  std::string described(std::uint64_t t) const { return described_transition(map_.transitions[t]); }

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
    centres_.reserve(count);
    radii_.reserve(count);
    for (std::uint64_t s = 0; s < count; ++s) {
      const MappedState& state = map_.states[s];
      // What the state draws: its circle and its name.
      MapBox drawn = circle_box(state);
      // A circle that is not finite is found by no check.
      const bool found = finite(drawn);
      centres_.push_back(found ? state.centre : Point{NAN, NAN});
      radii_.push_back(state.radius);
      if (found) {
        const double inside = state.radius - kGraze;
        circles_.uniform = circles_.uniform && (!any_circle_ || inside == circles_.inside);
        circles_.inside = any_circle_ ? std::max(circles_.inside, inside) : inside;
        any_circle_ = true;
      }
      if (state.start && !start_) start_ = s;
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
        add_state(
            WarningKind::Clipped,
            "the name " + quoted(state.name) + " is cut off at " + edges + ": shorten the name", s);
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
            label_boxes_.push_back(label->box);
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
    const double loop = 2 * kLoopRadiusPerStateRadius * radii_[s];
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
    path_of_.resize(map_.transitions.size());
    std::iota(path_of_.begin(), path_of_.end(), std::uint64_t{0});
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
      if (transition.variant == format::Variant::Arc) {
        place.shape = 1;
        place.side = static_cast<int>(reversed ? other(transition.sweep()) : transition.sweep());
      } else if (transition.variant == format::Variant::SelfArc) {
        place.shape = 2;
        place.side = static_cast<int>(transition.position());
        place.reversed = false;
      }
      places[starts[first_of(t) + 1]++] = place;
    }
    // Within one state's list, the transitions of each place make one path, in document order.
    std::vector<std::pair<Indices, bool>> paths;  // and whether some run the other way
    for (std::size_t s = 0; s + 1 < starts.size() - 1; ++s) {
      const auto begin = places.begin() + static_cast<std::ptrdiff_t>(starts[s]);
      const auto end = places.begin() + static_cast<std::ptrdiff_t>(starts[s + 1]);
      if (end - begin < 2) continue;
      std::sort(begin, end, [](const Place& a, const Place& b) {
        return std::tuple_cat(a.key(), std::tie(a.index)) <
               std::tuple_cat(b.key(), std::tie(b.index));
      });
      for (auto group = begin; group != end;) {
        auto next = group + 1;
        bool both_ways = false;
        while (next != end && next->key() == group->key()) {
          both_ways = both_ways || next->reversed != group->reversed;
          ++next;
        }
        if (next - group >= 2) {
          Indices path;
          path.reserve(static_cast<std::size_t>(next - group));
          for (auto on = group; on != next; ++on) path.push_back(on->index);
          paths.emplace_back(std::move(path), both_ways);
        }
        group = next;
      }
    }
    // Paths share no transition, so their first ones order them.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.first.front() < b.first.front(); });
    for (auto& [path, both_ways] : paths) {
      for (const std::uint64_t t : path) path_of_[t] = path.front();
      std::string message = overlap_message(path, both_ways);
      add_transitions(WarningKind::OverlappingTransitions, std::move(message), std::move(path));
    }
  }

  // "transitions 1, 2, 3 and 4": numbered from 1 in the machine's order.
  static std::string numbered(const Indices& transitions) {
    std::string out = "transitions ";
    for (std::size_t i = 0; i < transitions.size(); ++i) {
      if (i > 0) out += i + 1 == transitions.size() ? " and " : ", ";
      out += std::to_string(transitions[i] + 1);
    }
    return out;
  }

  // Two transitions on a path are named by their ends; more are counted and numbered.
  std::string overlap_message(const Indices& path, bool both_ways) const {
    if (path.size() == 2) return pair_message(path[0], path[1], both_ways);
    const std::uint64_t a = path.front();
    const MappedTransition& first = map_.transitions[a];
    const std::string many = counted(path.size());
    const std::string which = " (" + numbered(path) + ")";
    // The first transition that runs the other way than the first, for a path both ways.
    std::string back;
    if (both_ways) {
      for (const std::uint64_t t : path) {
        if (ends_[t] != ends_[a]) {
          back = from_to(map_.transitions[t]);
          break;
        }
      }
    }
    const format::Transition* drawn = source(a);
    switch (first.type) {
      case TransitionType::Straight:
        if (both_ways) {
          return many + " arrows " + from_to(first) + " and " + back + " lie on one line" + which +
                 ": join the labels of each way into one transition, and draw both as arcs " +
                 "with \"sweep\": \"clockwise\"";
        }
        return described(a) + " is drawn " + many + " times" + which +
               ": join the labels into one transition";
      case TransitionType::Arc: {
        const bool arc = drawn != nullptr && drawn->variant == format::Variant::Arc;
        const format::Sweep sweep = arc ? drawn->sweep() : format::Sweep::Clockwise;
        if (both_ways) {
          return many + " arcs " + from_to(first) + " and " + back + " lie on one curve" + which +
                 ": join the labels of each way into one transition, and use \"sweep\": \"" +
                 std::string(sweep_name(sweep)) + "\" for both";
        }
        return described(a) + " is drawn " + many + " times" + which +
               ": join the labels into one transition, or into two with \"sweep\": \"" +
               std::string(sweep_name(other(sweep))) + "\" for one of them";
      }
      case TransitionType::SelfArc: {
        const bool loop = drawn != nullptr && drawn->variant == format::Variant::SelfArc;
        const bool top = !loop || drawn->position() == format::Position::Top;
        const auto* on = std::get_if<LoopState>(&first.ends);
        return many + " loops on " + quoted(on != nullptr ? on->state : std::string()) +
               " lie on one circle" + which +
               ": join the labels into one loop, or into two with one at the " +
               (top ? "bottom" : "top");
      }
    }
    return "";
  }

  std::string pair_message(std::uint64_t a, std::uint64_t b, bool reversed) const {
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
        const bool arc = drawn != nullptr && drawn->variant == format::Variant::Arc;
        const format::Sweep sweep = arc ? drawn->sweep() : format::Sweep::Clockwise;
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

  // Labels that overlap, in clusters: one warning for each set of labels that overlaps one
  // another, directly or through others of the set. Labels of transitions on one path, which
  // overlapping-transitions reports, count as one: they are no cluster by themselves, and a
  // label that overlaps one of them joins them all. And labels over circles.
  void label_overlap() {
    DisjointSets clusters(map_.transitions.size());
    for (std::uint64_t t = 0; t < path_of_.size(); ++t) clusters.join(t, path_of_[t]);
    join_overlapping(label_boxes_, labels_, kOverlapDepth, clusters);
    // The labels come in the order of their transitions. Most are in no cluster: only the
    // transitions of clusters of more than one are gathered and sorted.
    std::vector<std::uint32_t> sizes(map_.transitions.size(), 0);
    for (std::size_t l = 0; l < labels_.size(); ++l) {
      if (l == 0 || labels_[l] != labels_[l - 1]) ++sizes[clusters.find(labels_[l])];
    }
    std::vector<std::pair<std::size_t, std::uint64_t>> members;  // cluster, transition
    for (std::size_t l = 0; l < labels_.size(); ++l) {
      if (l > 0 && labels_[l] == labels_[l - 1]) continue;
      const std::size_t cluster = clusters.find(labels_[l]);
      if (sizes[cluster] > 1) members.emplace_back(cluster, labels_[l]);
    }
    std::sort(members.begin(), members.end());
    for (std::size_t first = 0; first < members.size();) {
      std::size_t end = first + 1;
      bool paths = false;  // of more than one path
      while (end < members.size() && members[end].first == members[first].first) {
        paths = paths || path_of_[members[end].second] != path_of_[members[first].second];
        ++end;
      }
      if (paths) {
        Indices cluster;
        cluster.reserve(end - first);
        for (std::size_t m = first; m < end; ++m) cluster.push_back(members[m].second);
        std::string message = cluster_message(cluster);
        add_transitions(WarningKind::LabelOverlap, std::move(message), std::move(cluster));
      }
      first = end;
    }
    label_over_states();
  }

  std::string cluster_message(const Indices& cluster) const {
    if (cluster.size() == 2) {
      return "the labels " + quoted(map_.transitions[cluster[0]].label) + " and " +
             quoted(map_.transitions[cluster[1]].label) +
             " overlap: shorten one of them, or move their states apart";
    }
    std::vector<std::string> named;
    for (std::size_t i = 0; i < cluster.size() && i < kNamed; ++i) {
      named.push_back(quoted(map_.transitions[cluster[i]].label));
    }
    return "the labels " + listed(named, cluster.size()) +
           " overlap: shorten some of them, or move their states apart";
  }

  // A label over a few states gives a warning for each; over more, one that names a few.
  void label_over_states() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covers;  // transition, state
    std::vector<std::pair<std::uint64_t, StateLines::Found>> many;
    constexpr std::array<std::size_t, 2> kNoneLeftOut{StateLines::kNoName, StateLines::kNoName};
    for (std::size_t l = 0; l < labels_.size(); ++l) {
      const MapBox& box = label_boxes_[l];
      if (!finite(box) || !(circles_.inside > 0)) continue;
      const double margin = chord_margin(box, circles_.inside);
      const BoxRegion region{circles_, box, circles_.inside + margin, margin};
      StateLines::Found found = lines_.find(region, kNoneLeftOut, kNamed);
      if (found.count == 0) continue;
      if (found.count > kNamed) {
        many.emplace_back(labels_[l], std::move(found));
        continue;
      }
      for (const std::uint64_t s : found.first) covers.emplace_back(labels_[l], s);
    }
    std::sort(covers.begin(), covers.end());
    covers.erase(std::unique(covers.begin(), covers.end()), covers.end());
    for (const auto& [t, s] : covers) {
      const std::string name = quoted(map_.states[s].name);
      add_transitions(WarningKind::LabelOverlap,
                      "the label " + quoted(map_.transitions[t].label) + " of " + described(t) +
                          " overlaps the state " + name +
                          ": shorten the label, or leave an empty cell beside " + name,
                      {t}, {s});
    }
    for (auto& [t, found] : many) {
      std::string message = "the label " + quoted(map_.transitions[t].label) + " of " +
                            described(t) + " overlaps the states " + state_list(found) +
                            ": shorten the label, or leave empty cells beside them";
      add_transitions(WarningKind::LabelOverlap, std::move(message), {t}, std::move(found.first));
    }
  }

  // The states found, named as a message names them.
  std::string state_list(const StateLines::Found& found) const {
    std::vector<std::string> named;
    named.reserve(found.first.size());
    for (const std::uint64_t s : found.first) named.push_back(quoted(map_.states[s].name));
    return listed(named, found.count);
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
    if (!finite(reach) || !(circles_.inside > 0)) return;
    // An earlier cell of an end's name is not an end, but is left to duplicate-name.
    std::array<std::size_t, 2> ends{StateLines::kNoName, StateLines::kNoName};
    for (std::size_t e = 0; e < 2; ++e) {
      if (ends_[t][e] < kept_.size()) ends[e] = kept_[ends_[t][e]];
    }
    const double margin = chord_margin(reach, circles_.inside);
    const StrokeRegion region{circles_, stroke, reach, circles_.inside + margin, margin};
    StateLines::Found passed = lines_.find(region, ends, kNamed);
    if (passed.count == 0) return;
    std::string message = described(t) + " passes through " + state_list(passed) + ": ";
    add_transitions(WarningKind::ThroughState, std::move(message), {t}, std::move(passed.first));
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
  // Each state's centre (not finite where its circle is not) and radius, in the order of the
  // map's states, and the states by the rows and columns they stand on.
  std::vector<Point> centres_;
  std::vector<double> radii_;
  Circles circles_{&centres_, &radii_};
  bool any_circle_ = false;
  StateLines lines_;
  // The first state marked as the start, if any.
  std::optional<std::uint64_t> start_;
  // Each transition's type, and the transition and box of each label drawn (an empty label
  // draws none).
  std::vector<TransitionType> types_;
  std::vector<std::uint64_t> labels_;
  std::vector<MapBox> label_boxes_;
  // For each transition, the first transition of the path it shares with others, or itself.
  std::vector<std::uint64_t> path_of_;
  // What each check found, kind by kind in the order of WarningKind.
  std::array<std::vector<Warning>, static_cast<std::size_t>(WarningKind::Unreachable) + 1> found_;
};

}  // namespace

std::vector<Warning> find_warnings(const format::StateMachine& machine, const DrawingMap& map,
                                   const DrawingFacts& facts) {
  return Finder(machine, map, facts).run();
}

std::string described_transition(const MappedTransition& transition) {
  if (const auto* loop = std::get_if<LoopState>(&transition.ends)) {
    return "the loop on " + quoted(loop->state);
  }
  const auto& ends = std::get<ArrowEnds>(transition.ends);
  return (transition.type == TransitionType::Arc ? "the arc from " : "the arrow from ") +
         quoted(ends.from) + " to " + quoted(ends.to);
}

std::string unfixed_advice(const Warning& warning, const DrawingMap& map) {
  if (warning.kind == WarningKind::OverlappingTransitions) {
    const bool loops = std::all_of(
        warning.transitions.begin(), warning.transitions.end(),
        [&](std::uint64_t t) { return map.transitions[t].type == TransitionType::SelfArc; });
    return loops && !warning.transitions.empty() ? "join their labels into one transition" : "";
  }
  if (warning.kind == WarningKind::ThroughState) {
    // Past three, the message counts the rest, and all of them are in the way.
    if (warning.message.find(" more: ") != std::string::npos) return "move them out of its way";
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
