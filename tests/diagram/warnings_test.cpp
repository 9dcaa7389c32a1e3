// Warnings about what a reader of the picture sees: each kind on a machine that shows it, and
// none on the machines of examples/.
#include "diagram/warnings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/reading.hpp"
#include "text/char_conversion.hpp"

namespace quillmap::diagram {
namespace {

// Reads in binary so that the pictures in docs/ can be compared byte for byte. A file that cannot
// be opened gives an empty string here, and the failure shows in the checks that use the text.
std::string file_text(const std::string& relative) {
  std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Draws the machine through the library face. An error comes back as text starting with "failed:
// ", so the caller gets a string either way.
std::string document(std::string_view json) {
  Result result = render_machine(json);
  if (const auto* failure = std::get_if<Failure>(&result)) return "failed: " + failure->message;
  return std::get<std::string>(std::move(result));
}

// ---- A map of a drawn document, read back from its text ----
//
// States are circles of radius 40 whose runs start at their top point; every named cell, the
// start marker and each transition have one run of the path data and one <text>, in that order.
// Text boxes take 0.55 of the font size per character and the font size as height, turned with
// the text: a rough stand-in for the drawing's own estimate, close enough for these machines.

double number_after(std::string_view text, std::size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
  double value = 0;
  const auto [end, error] = text::from_chars(text.data() + at, text.data() + text.size(), value);
  // A failed read is reported with up to 20 characters of the text it stopped at, and the test
  // goes on.
  EXPECT_EQ(error, std::errc{}) << text.substr(at, 20);
  // Leaves the position just past the number, so repeated calls walk through a list: on "41.00
  // 0.00" the first call gives 41 and stops at 5, the second skips the blank, gives 0 and stops at
  // 10. The order of the calls is therefore the order of the numbers.
  at = static_cast<std::size_t>(end - text.data());
  return value;
}

// Finds the first open mark at or after `from` and returns what stands between it and the next
// close mark. When there is no open mark the result is empty and `from` stays where it was. A
// close mark has to follow the open one.
std::string_view between(std::string_view text, std::string_view open, std::string_view close,
                         std::size_t& from) {
  const std::size_t begin = text.find(open, from);
  if (begin == std::string_view::npos) return {};
  const std::size_t start = begin + open.size();
  const std::size_t end = text.find(close, start);
  // Moving past the close mark lets the next search go on from there instead of finding the same
  // place again.
  from = end + close.size();
  return text.substr(start, end - start);
}

// A box that grows to take in points. A box added to it must already hold a point: adding one that
// is still inverted would stretch the extent to infinity on both axes.
struct Extent {
  // Starts inside out, so the first point added becomes both the minimum and the maximum.
  MapBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  void add(double x, double y) {
    box = MapBox{std::min(box.min_x, x), std::min(box.min_y, y), std::max(box.max_x, x),
                 std::max(box.max_y, y)};
  }
  void add(const MapBox& b) {
    add(b.min_x, b.min_y);
    add(b.max_x, b.max_y);
  }
};

// What the run draws: lines, cubics (sampled) and arcs (as the circles they lie on).
MapBox run_extent(std::string_view run) {
  // x and y are the pen. Capital M sets it; the other commands handled here are relative and move
  // it on from where the last one left it.
  Extent extent;
  double x = 0;
  double y = 0;
  std::size_t at = 0;
  while (at < run.size()) {
    const char command = run[at++];
    if (command == ' ') continue;
    if (command == 'M') {
      x = number_after(run, at);
      y = number_after(run, at);
    } else if (command == 'm' || command == 'l') {
      x += number_after(run, at);
      y += number_after(run, at);
    } else if (command == 'h') {
      x += number_after(run, at);
    } else if (command == 'v') {
      y += number_after(run, at);
    } else if (command == 'c') {
      double c[6];
      // Three pairs, two control points and the end, all measured from the pen's place before the
      // curve and not from one another.
      for (double& v : c) v = number_after(run, at);
      // 33 points with both ends included. The curve can bow past its ends, so those two points
      // alone would make the box too small.
      for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0;
        const double u = 1 - t;
        // The cubic Bezier sum relative to its start, whose own term is zero and drops out. For "c
        // 4.54 4.54 14.73 4.54 19.27 0.00" at t = 0.5, y moves by 0.375 * 4.54 + 0.375 * 4.54 =
        // 3.41, less than the control points' 4.54.
        extent.add(x + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4],
                   y + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t * c[5]);
      }
      // The pen moves after the sampling, since the samples are offsets from the old place.
      x += c[4];
      y += c[5];
    } else if (command == 'a') {
      double a[7];
      for (double& v : a) v = number_after(run, at);
      // Takes the arc's chord as the diameter of its circle, which fits half circles. SVG enlarges
      // a radius too small to span the chord, so the given radii are not used: a step of (-4, -4)
      // with radius 1 is a circle of radius 5.66 / 2 = 2.83 around the chord's middle.
      const double r = std::hypot(a[5], a[6]) / 2;
      const double cx = x + a[5] / 2;
      const double cy = y + a[6] / 2;
      extent.add(MapBox{cx - r, cy - r, cx + r, cy + r});
      x += a[5];
      y += a[6];
    } else {
      // Stops at the first unknown command. Its numbers would not be consumed, so going on would
      // report their digits as commands too.
      ADD_FAILURE() << "unexpected command " << command;
      return extent.box;
    }
    // A move draws nothing, so the place it lands on does not count by itself.
    if (command != 'm' && command != 'M') extent.add(x, y);
  }
  return extent.box;
}

// A straight arrow's or an arc's stroke, read back from its run: a move, then a line or a cubic.
Stroke stroke_of(std::string_view run) {
  Stroke stroke;
  // Steps over the M, which the next line checks for. A run that is empty or starts otherwise
  // gives back the Stroke as it was made.
  std::size_t at = 1;
  if (run.empty() || run[0] != 'M') return stroke;
  const double x = number_after(run, at);
  const double y = number_after(run, at);
  while (at < run.size() && run[at] == ' ') ++at;
  if (at >= run.size()) return stroke;
  const char command = run[at++];
  // From here just the stroke is read; the steps after it in the run draw the arrow head and are
  // left out.
  stroke.points[0] = MapPoint{x, y};
  if (command == 'l') {
    const double dx = number_after(run, at);
    stroke.points[1] = MapPoint{x + dx, y + number_after(run, at)};
    stroke.count = 2;
  } else if (command == 'c') {
    for (std::size_t k = 1; k < 4; ++k) {
      const double dx = number_after(run, at);
      // The offsets in a cubic command count from the start of the curve, so x and y stay fixed
      // through the loop.
      stroke.points[k] = MapPoint{x + dx, y + number_after(run, at)};
    }
    stroke.count = 4;
  }
  return stroke;
}

// What find_warnings needs besides the machine. The path ranges in the map are offsets into d, not
// pointers, so they still hold after a Sketch is moved.
struct Sketch {
  std::string d;
  DrawingMap map;
  DrawingFacts facts;
};

// Rebuilds the map in three steps: the path data is cut into runs, the texts are collected, and
// then the machine's states, start and transitions are walked in drawing order, run k and text k
// belonging to the same thing. The counter `run` ties the lists together, so the document must be
// drawn from this very machine.
Sketch sketch(const format::StateMachine& machine, std::string_view svg) {
  Sketch sketch;
  std::size_t at = 0;
  const std::string_view view = between(svg, "viewBox=\"", "\"", at);
  std::size_t v = 0;
  // The four reads happen in the order written, because a braced list is evaluated from left to
  // right. Parentheses would not promise that.
  sketch.map.view_box = ViewBox{number_after(view, v), number_after(view, v), number_after(view, v),
                                number_after(view, v)};
  sketch.d = std::string(between(svg, "<path d=\"", "\"/>", at));

  std::vector<PathRange> runs;
  // A capital M opens a run; moves within a run are written with a small m, so they do not split
  // it.
  for (std::size_t m = sketch.d.find('M'); m != std::string::npos;) {
    const std::size_t next = sketch.d.find('M', m + 1);
    // The end is exclusive and leaves out the blank before the next run: in "M 1 2 l 3 4 M 5 6"
    // the first range is 0 to 11 and the next starts at 12. The last run goes to the end of the
    // data.
    runs.push_back(PathRange{m, next == std::string::npos ? sketch.d.size() : next - 1});
    m = next;
  }
  while (true) {
    const std::size_t open = svg.find("<text x=\"", at);
    if (open == std::string_view::npos) break;
    // 9 is the length of the mark just found, so reading starts at the first digit of x.
    std::size_t n = open + 9;
    MappedText text;
    // Numbering starts at 3, the same offset used for the start marker's text below: the text at
    // place k of the vector has index k + 3.
    text.index = 3 + sketch.map.texts.size();
    text.anchor.x = number_after(svg, n);
    n += 5;  // `" y="`
    text.anchor.y = number_after(svg, n);
    const std::size_t content = svg.find('>', n) + 1;
    const std::size_t close = svg.find("</text>", content);
    // The searches below look at this piece, which ends with the opening tag, so words in a label
    // or in later texts cannot match.
    const std::string_view tag = svg.substr(n, content - n);
    double font = 16;
    // The quote after the class name is left out of the pattern on purpose of matching: any class
    // value that begins with "state" gets this size.
    if (tag.find("class=\"state") != std::string_view::npos) font = 24;
    if (tag.find("self-arrow") != std::string_view::npos) font = 13;
    if (const std::size_t r = tag.find("rotate("); r != std::string_view::npos) {
      // 7 is the length of "rotate(". The angle comes first; the two numbers after it, the centre
      // of the turn, are not needed.
      std::size_t rn = r + 7;
      text.rotation = number_after(tag, rn);
    }
    double characters = 0;
    for (std::size_t i = content; i < close; ++i) {
      // Counts characters, not bytes: in UTF-8 the continuation bytes have 10 as their top bits
      // and are skipped, so an accented letter of two bytes counts once.
      characters += (static_cast<unsigned char>(svg[i]) & 0xC0) != 0x80 ? 1 : 0;
    }
    const double w = 0.55 * font * characters;
    const double h = font;
    const double turn = text.rotation * std::numbers::pi / 180;
    // Half the sides of the upright box around the turned text. Ten characters at size 16 are 88
    // wide and 16 high; turned by 90 degrees they give a half width of 8 and a half height of 44.
    const double hw = (std::abs(std::cos(turn)) * w + std::abs(std::sin(turn)) * h) / 2;
    const double hh = (std::abs(std::sin(turn)) * w + std::abs(std::cos(turn)) * h) / 2;
    text.box =
        MapBox{text.anchor.x - hw, text.anchor.y - hh, text.anchor.x + hw, text.anchor.y + hh};
    sketch.map.texts.push_back(text);
    at = close;
  }

  const format::testing::Spelled spelled = format::testing::spell(machine);
  std::size_t run = 0;
  for (std::uint64_t row = 0; row < spelled.states.size(); ++row) {
    for (std::uint64_t column = 0; column < spelled.states[row].size(); ++column) {
      // An empty cell has no run and no text, so `run` must not advance for it; otherwise the
      // later states would take their neighbours' circles.
      if (!spelled.states[row][column]) continue;
      MappedState state;
      state.name = *spelled.states[row][column];
      state.row = row;
      state.column = column;
      // Skips the M itself, so the first number read is x.
      std::size_t n = runs[run].begin + 1;
      state.centre.x = number_after(sketch.d, n);
      // The run starts at the circle's top and y grows downwards, so the centre is one radius
      // further down.
      state.centre.y = number_after(sketch.d, n) + 40;
      state.radius = 40;
      state.accepting = spelled.accept.contains(state.name);
      state.start = state.name == spelled.start;
      state.path = runs[run];
      state.texts = TextIndices{sketch.map.texts[run].index, 1};
      sketch.map.states.push_back(std::move(state));
      ++run;
    }
  }
  // After the loop `run` stands at the start marker, which comes between the last state and the
  // first transition.
  sketch.map.start = MappedStart{spelled.start, std::nullopt, runs[run], TextIndices{3 + run, 1}};
  // A name stands for its last cell, as in the drawing's table.
  std::map<std::string, std::size_t, std::less<>> last;
  // Later cells overwrite earlier ones. With "on" in cells 0 and 2 the table holds 2, and `kept`
  // below gets 2 for both of them.
  for (std::size_t s = 0; s < sketch.map.states.size(); ++s) last[sketch.map.states[s].name] = s;
  for (const MappedState& state : sketch.map.states) {
    sketch.facts.kept.push_back(last.find(state.name)->second);
  }
  // The lookup is not checked: an unknown name stops the drawing with an error, so in a drawn
  // document the ends are found.
  const auto state_named = [&](std::string_view name) { return last.find(name)->second; };
  // Steps over the start marker to the first transition's run.
  ++run;
  // t and run advance together, one run and one text per transition, whatever its type.
  for (std::uint64_t t = 0; t < spelled.transitions.size(); ++t, ++run) {
    MappedTransition mapped;
    mapped.index = t;
    if (const auto* straight = std::get_if<format::testing::Straight>(&spelled.transitions[t])) {
      mapped.type = TransitionType::Straight;
      mapped.ends = ArrowEnds{std::string(straight->from), std::string(straight->to)};
      mapped.label = straight->label;
    } else if (const auto* arc = std::get_if<format::testing::Arc>(&spelled.transitions[t])) {
      mapped.type = TransitionType::Arc;
      mapped.ends = ArrowEnds{std::string(arc->from), std::string(arc->to)};
      mapped.label = arc->label;
    } else {
      const auto& loop = std::get<format::testing::SelfArc>(spelled.transitions[t]);
      mapped.type = TransitionType::SelfArc;
      mapped.ends = LoopState{std::string(loop.state)};
      mapped.label = loop.label;
    }
    mapped.path = runs[run];
    mapped.texts = TextIndices{sketch.map.texts[run].index, 1};
    const std::string_view drawn =
        std::string_view(sketch.d).substr(runs[run].begin, runs[run].end - runs[run].begin);
    if (const auto* on = std::get_if<LoopState>(&mapped.ends)) {
      sketch.facts.ends.push_back({state_named(on->state), state_named(on->state)});
      // A loop gets an empty stroke and the same state as both ends, so that `ends` and `strokes`
      // keep one entry per transition and share the map's indices.
      sketch.facts.strokes.emplace_back();
    } else {
      const auto& ends = std::get<ArrowEnds>(mapped.ends);
      sketch.facts.ends.push_back({state_named(ends.from), state_named(ends.to)});
      sketch.facts.strokes.push_back(stroke_of(drawn));
    }
    Extent extent;
    extent.add(run_extent(drawn));
    // An empty label still has a text with a box of no width, which would stretch the extent to
    // its anchor, so it is left out.
    if (!mapped.label.empty()) extent.add(sketch.map.texts[run].box);
    mapped.extent = extent.box;
    sketch.map.transitions.push_back(std::move(mapped));
  }
  return sketch;
}

// ---- What each machine gives ----

struct Expected {
  WarningKind kind;
  // Indices into the map's states, which run along the rows and skip empty cells: in the row a,
  // null, null, null, b followed by null, null, c, the state c is 2.
  std::vector<std::uint64_t> states;
  // Counted from 0, while the messages number transitions from 1: {0, 1, 2, 3} reads as
  // "transitions 1, 2, 3 and 4".
  std::vector<std::uint64_t> transitions;
  std::string_view message;  // checked when given
  // The message inspect_machine gives, where a verified fix names its advice in place of the
  // advice that needs none; the same as `message` when not given.
  std::string_view fixed = {};
};

// One machine and the full list of its warnings, in order: an extra, missing or swapped warning
// fails the test.
struct Case {
  std::string_view name;
  std::string json;  // or the file of the machine
  std::vector<Expected> warnings;
};

std::string machine_text(const Case& c) {
  // The first character decides, so a machine written in place must open with its brace, without a
  // blank or line break before it.
  return c.json.starts_with('{') ? c.json : file_text(c.json);
}

// A row of `count` states, each joined to the next, and an arrow from the first to the last.
std::string row_and_arrow_across(std::size_t count) {
  // The short arrows keep all the states reachable from s0, so the long arrow is the one thing to
  // warn about. It needs at least three states to have one in its way.
  std::string json = R"({"states": [[)";
  for (std::size_t i = 0; i < count; ++i)
    json += (i == 0 ? "\"s" : ", \"s") + std::to_string(i) + '"';
  json += R"(]], "accept": [], "start": "s0", "transitions": [)";
  // Makes count - 1 short arrows, so the long one has that index: 5 for six states, 1004 for
  // 1,005. The comma after each is right because the long arrow still follows.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    json += "[\"straight\", \"s" + std::to_string(i) + "\", \"s" + std::to_string(i + 1) +
            "\", \"\"], ";
  }
  return json + "[\"straight\", \"s0\", \"s" + std::to_string(count - 1) + "\", \"\"]]}";
}

// Shared by the test on the sketched map and the one through inspect_machine. Several machines
// open with an empty row, which puts their states on the second row: a clockwise arc between
// neighbours then has room above it and adds no clipping warning.
std::vector<Case> cases() {
  using enum WarningKind;
  // Warnings of one kind stand together. A warning lists at most three states and its message
  // counts the rest: the arrow across 1,005 states passes 1,003 of them, so it lists 1, 2 and 3
  // and says "1,000 more". Transition lists are not cut: five overlapping labels give {0, 1, 2, 3,
  // 4}, though the message quotes three.
  return {
      {"name wider than its circle",
       "docs/warnings/name-overflow.json",
       {{NameOverflow,
         {0},
         {},
         "the name 'red+amber' is wider than its circle: shorten the name"}}},
      {"name cut off at the right edge",
       R"({"states": [["a", "pedestrian crossing"]], "accept": [], "start": "a",
           "transitions": [["straight", "a", "pedestrian crossing", "x"]]})",
       {{NameOverflow, {1}, {}, ""},
        {Clipped,
         {1},
         {},
         "the name 'pedestrian crossing' is cut off at the picture's right edge: shorten the "
         "name"}}},
      {"loop label much wider than its loop",
       "docs/warnings/label-over-loop.json",
       {{LabelOverLoop,
         {0},
         {1},
         "the label 'pedestrian' is much wider than the loop on 'red': shorten the label"}}},
      {"label longer than the gap between its states",
       "docs/warnings/label-overlap.json",
       {{LabelOverlap,
         {0},
         {0},
         "the label 'coin inserted and counted' of the arrow from 'idle' to 'paid' overlaps the "
         "state "
         "'idle': shorten the label, or leave an empty cell beside 'idle'"},
        {LabelOverlap, {1}, {0}, ""}}},
      {"labels of neighbouring loops",
       R"({"states": [["a", "b", "c"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "waiting for the next coin to drop in", "top"],
                           ["self-arc", "b", "waiting for the next push to let in", "top"],
                           ["straight", "a", "b", ""], ["straight", "b", "c", ""]]})",
       {{LabelOverLoop, {0}, {0}, ""},
        {LabelOverLoop, {1}, {1}, ""},
        {LabelOverlap,
         {},
         {0, 1},
         "the labels 'waiting for the next coin to drop in' and 'waiting for the next push to let "
         "in' overlap: shorten one of them, or move their states apart"}}},
      {"arc out of the top of the picture",
       "docs/warnings/clipped.json",
       {{Clipped,
         {},
         {1},
         "the arc from 'busy' to 'idle' is cut off at the picture's top edge: move one of its "
         "states to another row, or draw with fit",
         "the arc from 'busy' to 'idle' is cut off at the picture's top edge: use \"sweep\": "
         "\"clockwise\""}}},
      {"arc out of the bottom of the picture",
       R"({"states": [["a", null, "b"]], "accept": [], "start": "a",
           "transitions": [["arc", "a", "b", "x", "anti-clockwise"]]})",
       {{Clipped,
         {},
         {0},
         "the arc from 'a' to 'b' is cut off at the picture's bottom edge: move one of its states "
         "to another row, or draw with fit",
         // On one row the other sweep is cut off at the top.
         "the arc from 'a' to 'b' is cut off at the picture's bottom edge: draw it as a straight "
         "arrow"}}},
      {"straight arrow through the state between its ends",
       "docs/warnings/through-state.json",
       {{ThroughState,
         {1},
         {2},
         "the arrow from 'a' to 'c' passes through 'b': move 'b' out of its way",
         // Either arc would be cut off, as the picture is one row high.
         "the arrow from 'a' to 'c' passes through 'b': move 'b' down"}}},
      {"arc through a state of the next row",
       R"({"states": [["a", null, null, null, "b"], [null, null, "c"]], "accept": [],
           "start": "a", "transitions": [["arc", "a", "b", "", "anti-clockwise"]]})",
       {{ThroughState,
         {2},
         {0},
         "the arc from 'a' to 'b' passes through 'c': move 'c' out of its way",
         "the arc from 'a' to 'b' passes through 'c': draw it as a straight arrow"},
        {Unreachable, {2}, {}, ""}}},
      {"straight arrow and its reverse",
       "docs/warnings/overlapping-transitions.json",
       {{OverlappingTransitions,
         {},
         {0, 1},
         "the arrows from 'locked' to 'open' and from 'open' to 'locked' lie on one line: draw "
         "both as arcs with \"sweep\": \"clockwise\""}}},
      {"the same arc twice",
       R"({"states": [[], ["a", "b"]], "accept": [], "start": "a",
           "transitions": [["arc", "a", "b", "x", "clockwise"], ["arc", "a", "b", "y", "clockwise"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1},
         "the arc from 'a' to 'b' is drawn twice: join the two labels into one transition, or "
         "use \"sweep\": \"anti-clockwise\" for one of them"}}},
      {"an arc and the arc back on the other sweep",
       R"({"states": [[], ["a", "b"]], "accept": [], "start": "a",
           "transitions": [["arc", "a", "b", "x", "clockwise"],
                           ["arc", "b", "a", "y", "anti-clockwise"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1},
         "the arcs from 'a' to 'b' and from 'b' to 'a' lie on one curve: use \"sweep\": "
         "\"clockwise\" for both"}}},
      {"two loops on one side",
       R"({"states": [["a"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "x", "top"], ["self-arc", "a", "y", "top"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1},
         "two loops on 'a' lie on one circle: join their labels into one transition",
         "two loops on 'a' lie on one circle: put the loop labelled 'y' at the bottom"}}},
      {"the same arrow four times: one warning, and their labels left to it",
       R"({"states": [["a", "b"]], "accept": [], "start": "a",
           "transitions": [["straight", "a", "b", "w"], ["straight", "a", "b", "x"],
                           ["straight", "a", "b", "y"], ["straight", "a", "b", "z"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1, 2, 3},
         "the arrow from 'a' to 'b' is drawn 4 times (transitions 1, 2, 3 and 4): join the "
         "labels into one transition"}}},
      {"an arrow twice and its reverse, among other transitions",
       R"({"states": [["a", "b"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "", "top"], ["straight", "b", "a", "x"],
                           ["straight", "a", "b", "y"], ["straight", "b", "a", "z"]]})",
       {{OverlappingTransitions,
         {},
         {1, 2, 3},
         "3 arrows from 'b' to 'a' and from 'a' to 'b' lie on one line (transitions 2, 3 and "
         "4): join the labels of each way into one transition, and draw both as arcs with "
         "\"sweep\": \"clockwise\""}}},
      {"the same arc three times",
       R"({"states": [[], ["a", "b"]], "accept": [], "start": "a",
           "transitions": [["arc", "a", "b", "x", "clockwise"], ["arc", "a", "b", "y", "clockwise"],
                           ["arc", "a", "b", "z", "clockwise"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1, 2},
         "the arc from 'a' to 'b' is drawn 3 times (transitions 1, 2 and 3): join the labels "
         "into one transition, or into two with \"sweep\": \"anti-clockwise\" for one of "
         "them"}}},
      {"arcs both ways on one curve",
       R"({"states": [[], ["a", "b"]], "accept": [], "start": "a",
           "transitions": [["arc", "a", "b", "x", "clockwise"],
                           ["arc", "b", "a", "y", "anti-clockwise"],
                           ["arc", "a", "b", "z", "clockwise"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1, 2},
         "3 arcs from 'a' to 'b' and from 'b' to 'a' lie on one curve (transitions 1, 2 and 3): "
         "join the labels of each way into one transition, and use \"sweep\": \"clockwise\" "
         "for both"}}},
      {"three loops below a state",
       R"({"states": [["a"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "x", "bottom"], ["self-arc", "a", "y", "bottom"],
                           ["self-arc", "a", "z", "bottom"]]})",
       {{OverlappingTransitions,
         {},
         {0, 1, 2},
         "3 loops on 'a' lie on one circle (transitions 1, 2 and 3): join the labels into one "
         "loop, or into two with one at the top"}}},
      {"labels of five loops in a row, each over the next: one cluster",
       R"({"states": [["a", "b", "c", "d", "e"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "waiting for the next coin to drop in", "top"],
                           ["self-arc", "b", "waiting for the next push to let in", "top"],
                           ["self-arc", "c", "waiting for the next card to read", "top"],
                           ["self-arc", "d", "waiting for the door to close again", "top"],
                           ["self-arc", "e", "waiting for the light to turn green", "top"],
                           ["straight", "a", "b", ""], ["straight", "b", "c", ""],
                           ["straight", "c", "d", ""], ["straight", "d", "e", ""]]})",
       {{LabelOverLoop, {0}, {0}, ""},
        {LabelOverLoop, {1}, {1}, ""},
        {LabelOverLoop, {2}, {2}, ""},
        {LabelOverLoop, {3}, {3}, ""},
        {LabelOverLoop, {4}, {4}, ""},
        {LabelOverlap,
         {},
         {0, 1, 2, 3, 4},
         "the labels 'waiting for the next coin to drop in', 'waiting for the next push to let "
         "in', 'waiting for the next card to read' and 2 more overlap: shorten some of them, or "
         "move their states apart"},
        {Clipped, {}, {4}, ""}}},
      {"two loops on one side and a label over the longer one's: all three in the cluster",
       R"({"states": [["a", "b"]], "accept": [], "start": "a",
           "transitions": [["self-arc", "a", "x", "top"],
                           ["self-arc", "a", "waiting for the next coin to drop in", "top"],
                           ["self-arc", "b", "waiting for the next push to let in", "top"],
                           ["straight", "a", "b", ""]]})",
       {{LabelOverLoop, {0}, {1}, ""},
        {LabelOverLoop, {1}, {2}, ""},
        {LabelOverlap,
         {},
         {0, 1, 2},
         "the labels 'x', 'waiting for the next coin to drop in' and 'waiting for the next push "
         "to let in' overlap: shorten some of them, or move their states apart"},
        {Clipped, {}, {2}, ""},
        {OverlappingTransitions, {}, {0, 1}, ""}}},
      {"a label over four states",
       R"({"states": [["a", "b", "c", "d", "e", "f", "g"]], "accept": [], "start": "a",
           "transitions": [["straight", "a", "b", ""], ["straight", "b", "c", ""],
                           ["straight", "c", "d", ""],
                           ["straight", "d", "e", "this label runs on and on across the states on either side of its arrow"],
                           ["straight", "e", "f", ""], ["straight", "f", "g", ""]]})",
       {{LabelOverlap,
         {2, 3, 4},
         {3},
         "the label 'this label runs on and on across the states on either side of its arrow' of "
         "the arrow from 'd' to 'e' overlaps the states 'c', 'd', 'e' and 1 more: shorten the "
         "label, or leave empty cells beside them"}}},
      {"an arrow along a row of six states",
       row_and_arrow_across(6),
       {{ThroughState,
         {1, 2, 3},
         {5},
         "the arrow from 's0' to 's5' passes through 's1', 's2', 's3' and 1 more: move them out "
         "of its way",
         "the arrow from 's0' to 's5' passes through 's1', 's2', 's3' and 1 more: move 's0' down "
         "and right"}}},
      {"an arrow along a row of 1,005 states",
       row_and_arrow_across(1005),
       {{ThroughState,
         {1, 2, 3},
         {1004},
         "the arrow from 's0' to 's1004' passes through 's1', 's2', 's3' and 1,000 more: move "
         "them out of its way",
         "the arrow from 's0' to 's1004' passes through 's1', 's2', 's3' and 1,000 more: draw it "
         "as an arc with \"sweep\": \"clockwise\""}}},
      {"a name in two cells",
       "docs/warnings/duplicate-name.json",
       {{DuplicateName,
         {0, 2},
         {},
         "2 cells are named 'on': the start and every transition go to the last of them; give "
         "each cell its own name"}}},
      {"a state nothing leads to",
       "docs/warnings/unreachable.json",
       {{Unreachable,
         {2},
         {},
         "no transition leads from the start 'a' to 'c': add one, or remove the state"}}},
  };
}

// Compares warnings with the case by position. `fixed` chooses the message: true for
// inspect_machine, whose advice may name a verified fix, false for find_warnings. A fatal failure
// here leaves this function alone, so the caller goes on with its next case.
void expect_warnings(const Case& c, const std::vector<Warning>& warnings, const DrawingMap& map,
                     bool fixed) {
  SCOPED_TRACE(c.name);
  // Must be fatal, as the loop below uses one index for both lists. The lambda runs when the sizes
  // differ and prints what was given.
  ASSERT_EQ(warnings.size(), c.warnings.size()) << [&] {
    std::string all;
    for (const Warning& w : warnings)
      all += std::string(warning_kind_name(w.kind)) + ": " + w.message + "\n";
    return all;
  }();
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const Warning& warning = warnings[i];
    const Expected& expected = c.warnings[i];
    // Compares names instead of enumerators so that a failure prints something readable.
    EXPECT_EQ(warning_kind_name(warning.kind), warning_kind_name(expected.kind)) << i;
    EXPECT_EQ(warning.states, expected.states) << i;
    EXPECT_EQ(warning.transitions, expected.transitions) << i;
    const std::string_view message =
        fixed && !expected.fixed.empty() ? expected.fixed : expected.message;
    if (!message.empty()) {
      EXPECT_EQ(warning.message, message) << i;
    }
    // The span is the thing's own: the first transition's, or else the first state's (the
    // second's for a repeated name).
    std::optional<Span> span;
    // Transitions go first: a label warning with states {0} and transitions {1} points at
    // transition 1, not at state 0.
    if (!warning.transitions.empty()) {
      span = map.transitions[warning.transitions.front()].span;
    } else if (warning.kind == WarningKind::DuplicateName) {
      // For cells 0 and 2 with one name this is the span of state 2, the first repetition.
      span = map.states[warning.states[1]].span;
    } else {
      span = map.states[warning.states.front()].span;
    }
    // sketch() fills in no spans, so this also covers warnings about things whose place in the
    // text is not known. The positions are compared where both sides have one.
    EXPECT_EQ(warning.span.has_value(), span.has_value()) << i;
    if (warning.span && span) {
      EXPECT_EQ(warning.span->begin, span->begin) << i;
    }
  }
}

constexpr std::string_view kExamples[] = {
    "examples/divisible_by_3.json",  "examples/traffic_light.json", "examples/turnstile.json",
    "examples/vending_machine.json", "examples/worker.json",
};

TEST(Warnings, EachMachineGivesWhatItShows) {
  for (const Case& c : cases()) {
    const std::string json = machine_text(c);
    // The machine is read again here because document() gives back just the picture. Both start
    // from the same text, so the runs line up with the machine.
    const format::StateMachine machine = format::testing::read_state_machine(json);
    const Sketch drawn = sketch(machine, document(json));
    expect_warnings(c, find_warnings(machine, drawn.map, drawn.facts), drawn.map, false);
  }
}

TEST(Warnings, NoneOnTheExamples) {
  for (const std::string_view file : kExamples) {
    const std::string json = file_text(std::string(file));
    const format::StateMachine machine = format::testing::read_state_machine(json);
    const Sketch drawn = sketch(machine, document(json));
    EXPECT_EQ(find_warnings(machine, drawn.map, drawn.facts).size(), 0u) << file;
  }
}

// The same through the library face, on the drawing's own map.
TEST(Warnings, InspectionGivesWhatEachMachineShows) {
  for (const Case& c : cases()) {
    InspectionResult result = inspect_machine(machine_text(c));
    // Checked first because std::get throws on the wrong alternative. Unlike a failure inside
    // expect_warnings, one here ends the whole test.
    ASSERT_TRUE(std::holds_alternative<Inspection>(result)) << c.name;
    const Inspection& inspection = std::get<Inspection>(result);
    // expect_warnings takes spans from the map by index, so an empty map has to stop the test
    // before that.
    ASSERT_FALSE(inspection.map.states.empty()) << c.name;
    expect_warnings(c, inspection.warnings, inspection.map, true);
  }
}

TEST(Warnings, InspectionGivesNoneOnTheExamples) {
  for (const std::string_view file : kExamples) {
    InspectionResult result = inspect_machine(file_text(std::string(file)));
    ASSERT_TRUE(std::holds_alternative<Inspection>(result)) << file;
    const Inspection& inspection = std::get<Inspection>(result);
    ASSERT_FALSE(inspection.map.states.empty()) << file;
    // One failure per warning, so the log shows what was wrongly reported and not just how many.
    for (const Warning& w : inspection.warnings) {
      ADD_FAILURE() << file << ": " << warning_kind_name(w.kind) << ": " << w.message;
    }
  }
}

// Every kind has its section in docs/warnings.md, with the picture drawn from its machine in
// docs/warnings/: a machine that gives that kind alone, and the program's document made
// standalone as the page says.
TEST(Warnings, EachKindHasItsMachineAndPictureInTheDocs) {
  const std::string page = file_text("docs/warnings.md");
  // Goes through the enumerators by number, so they must run from 0 without gaps. A kind placed
  // after UnknownMember is not visited until this bound moves.
  for (int k = 0; k <= static_cast<int>(WarningKind::UnknownMember); ++k) {
    const std::string name(warning_kind_name(static_cast<WarningKind>(k)));
    // Fatal, since the heading and the file names below are built from it.
    ASSERT_FALSE(name.empty()) << k;
    // The line breaks on both sides make the heading match as a whole line, so a longer heading
    // that begins with the same name does not count.
    EXPECT_NE(page.find("\n## " + name + "\n"), std::string::npos) << name;
    EXPECT_NE(page.find("](warnings/" + name + ".svg)"), std::string::npos) << name;
    const std::string json = file_text("docs/warnings/" + name + ".json");
    InspectionResult result = inspect_machine(json);
    ASSERT_TRUE(std::holds_alternative<Inspection>(result)) << name;
    const Inspection& inspection = std::get<Inspection>(result);
    // Needed beside the loop, which would pass without checking anything if there were no
    // warnings.
    EXPECT_FALSE(inspection.warnings.empty()) << name;
    for (const Warning& w : inspection.warnings) {
      EXPECT_EQ(warning_kind_name(w.kind), name) << w.message;
    }
    constexpr std::string_view kRoot = "<svg ";
    ASSERT_TRUE(inspection.svg.starts_with(kRoot)) << name;
    // Puts the namespace attribute right after the root's name, keeps the rest of the document and
    // adds a final line break.
    const std::string standalone =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" " + inspection.svg.substr(kRoot.size()) + "\n";
    // The stored picture must match byte for byte, so a change to the drawing means drawing the
    // pictures in docs/warnings/ again.
    EXPECT_EQ(file_text("docs/warnings/" + name + ".svg"), standalone) << name;
  }
}

// The first message docs/warnings.md quotes under a kind is one its machine in docs/warnings/
// gives: the message inspect_machine gives, or the one that needs no fix.
TEST(Warnings, TheDocsQuoteWhatTheirMachinesGive) {
  std::istringstream page(file_text("docs/warnings.md"));
  // A kind gets an entry when its first quote is stored, so no list in here is empty and front()
  // below is valid.
  std::map<std::string, std::vector<std::string>> quotes;
  std::string kind;
  std::string line;
  std::string quote;
  while (std::getline(page, line)) {
    // The kind changes before an open quote is stored, so the page needs a line between a quote
    // and the next heading.
    if (line.starts_with("## ")) kind = line.substr(3);
    if (line.starts_with("> ")) {
      // Lines of one quote are joined with a blank and lose their two-character mark: "> shorten
      // the" and "> label" become "shorten the label".
      if (!quote.empty()) quote += ' ';
      quote.append(line, 2);
    } else if (!quote.empty()) {
      quotes[kind].push_back(std::move(quote));
      // A moved-from string may hold anything, and the next quote is appended to it, so it has to
      // be cleared.
      quote.clear();
    }
  }
  // A quote on the page's last line has no line after it to end it, so it is stored here.
  if (!quote.empty()) quotes[kind].push_back(std::move(quote));
  // Guards the loop below, which would pass over an empty map in silence if the quotes were no
  // longer recognised.
  ASSERT_EQ(quotes.size(), 10u);
  for (const auto& [name, quoted] : quotes) {
    const std::string json = file_text("docs/warnings/" + name + ".json");
    const format::StateMachine machine = format::testing::read_state_machine(json);
    const Sketch drawn = sketch(machine, document(json));
    // Gathers the messages from both ways of asking, since the page may quote the plain advice or
    // the one with a verified fix.
    std::vector<std::string> given;
    for (const Warning& w : find_warnings(machine, drawn.map, drawn.facts))
      given.push_back(w.message);
    // Held in a variable because the loop below walks a member of it; a temporary inside the
    // loop's header could be gone before the first step.
    const InspectionResult inspected = inspect_machine(json);
    for (const Warning& w : std::get<Inspection>(inspected).warnings) given.push_back(w.message);
    // The first quote is the one of the picture's machine; those after it show other shapes.
    const std::string& message = quoted.front();
    EXPECT_NE(std::find(given.begin(), given.end(), message), given.end())
        << name << ": " << message;
  }
}

}  // namespace
}  // namespace quillmap::diagram
