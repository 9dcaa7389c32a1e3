// The map of a drawing: where each state, the start marker and each transition stand in the
// document, what they cover, and that the document is render_machine's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/examples.hpp"

namespace quillmap {
namespace {

using test::kWorker;
using test::read_example;

// A straight arrow straight down, a loop below its state with no label, and an arc whose
// label is white space alone.
constexpr std::string_view kDownwards =
    R"({"states": [["a"], ["b"]], "accept": [], "start": "a", "transitions": [)"
    R"({"type": "straight", "from": "a", "to": "b", "label": "ab"},)"
    R"({"type": "self-arc", "state": "b", "label": "", "position": "bottom"},)"
    R"({"type": "arc", "from": "a", "to": "b", "label": " ", "sweep": "anti-clockwise"}]})";

// One name in two cells, both accepting; the start arrow and transitions use the last.
constexpr std::string_view kTwice =
    R"({"states": [["s", "t", "s"]], "accept": ["s"], "start": "s", "transitions": [)"
    R"(["straight", "t", "s", "x"]]})";

Inspection inspected(std::string_view json) {
  InspectionResult result = inspect_machine(json);
  if (const Failure* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  return std::get<Inspection>(std::move(result));
}

void expect_box(const MapBox& box, double min_x, double min_y, double max_x, double max_y) {
  EXPECT_NEAR(box.min_x, min_x, 1e-3);
  EXPECT_NEAR(box.min_y, min_y, 1e-3);
  EXPECT_NEAR(box.max_x, max_x, 1e-3);
  EXPECT_NEAR(box.max_y, max_y, 1e-3);
}

TEST(InspectMachine, MapsEveryPartOfTheWorkerExample) {
  const Inspection inspection = inspected(kWorker);
  const DrawingMap& map = inspection.map;

  struct StateCase {
    std::string_view name;
    std::uint64_t row, column;
    double x, y;
    bool accepting, start;
    TextIndices texts;
  };
  // Cell j of row i is drawn at ((j + 1) * 32, i * 32), scaled by 5 about (-8, -8).
  const StateCase states[] = {
      {"idle", 0, 0, 192, 32, false, true, {3, 1}},
      {"busy", 0, 2, 512, 32, false, false, {4, 1}},
      {"done", 1, 1, 352, 192, true, false, {5, 1}},
  };
  ASSERT_EQ(map.states.size(), std::size(states));
  for (std::size_t k = 0; k < map.states.size(); ++k) {
    SCOPED_TRACE(states[k].name);
    const MappedState& state = map.states[k];
    EXPECT_EQ(state.name, states[k].name);
    EXPECT_EQ(state.row, states[k].row);
    EXPECT_EQ(state.column, states[k].column);
    EXPECT_DOUBLE_EQ(state.centre.x, states[k].x);
    EXPECT_DOUBLE_EQ(state.centre.y, states[k].y);
    EXPECT_DOUBLE_EQ(state.radius, 40);
    EXPECT_EQ(state.accepting, states[k].accepting);
    EXPECT_EQ(state.start, states[k].start);
    EXPECT_EQ(state.texts, states[k].texts);
  }

  EXPECT_EQ(map.start.state, "idle");
  EXPECT_EQ(map.start.texts, (TextIndices{6, 1}));

  struct TransitionCase {
    TransitionType type;
    std::string_view from, to, state, label;
    TextIndices texts;
    MapBox extent;
  };
  const TransitionCase transitions[] = {
      // Shaft and head from 237 to 467; the label "go" (1 em of 16) rises above the shaft.
      {TransitionType::Straight, "idle", "busy", "", "go", {7, 1}, {237, 11.44, 467, 42}},
      // The curve bows down to three quarters of its handles' depth below its ends.
      {TransitionType::Arc,
       "busy",
       "idle",
       "",
       "stop",
       {8, 1},
       {223.8198, 63.8198, 480.1802, 109.1384}},
      // The loop's circle about (512, -23) of radius 5 * 2 * sqrt(2); its head reaches x 497.
      {TransitionType::SelfArc, "", "", "busy", "tick", {9, 1}, {497, -37.1421, 526.1421, -13}},
      // The turned label lies within the diagonal's own box.
      {TransitionType::Straight,
       "busy",
       "done",
       "",
       "finish",
       {10, 1},
       {383.8198, 63.8198, 480.1802, 160.1802}},
  };
  ASSERT_EQ(map.transitions.size(), std::size(transitions));
  for (std::size_t t = 0; t < map.transitions.size(); ++t) {
    SCOPED_TRACE(t);
    const MappedTransition& transition = map.transitions[t];
    const TransitionCase& expected = transitions[t];
    EXPECT_EQ(transition.index, t);
    EXPECT_EQ(transition.type, expected.type);
    if (expected.type == TransitionType::SelfArc) {
      ASSERT_TRUE(std::holds_alternative<LoopState>(transition.ends));
      EXPECT_EQ(std::get<LoopState>(transition.ends).state, expected.state);
    } else {
      ASSERT_TRUE(std::holds_alternative<ArrowEnds>(transition.ends));
      EXPECT_EQ(std::get<ArrowEnds>(transition.ends).from, expected.from);
      EXPECT_EQ(std::get<ArrowEnds>(transition.ends).to, expected.to);
    }
    EXPECT_EQ(transition.label, expected.label);
    EXPECT_EQ(transition.texts, expected.texts);
    expect_box(transition.extent, expected.extent.min_x, expected.extent.min_y,
               expected.extent.max_x, expected.extent.max_y);
  }

  struct TextCase {
    std::uint64_t index;
    double x, y, rotation;
    MapBox box;
  };
  const TextCase texts[] = {
      {3, 192, 32, 0, {174, 16.16, 210, 43.04}},             // "idle": 1.5 em of 24
      {5, 352, 192, 0, {327.328, 176.16, 376.672, 203.04}},  // bold "done": 2.056 em
      {6, 112, 22, 0, {112, 22, 112, 22}},                   // the start's empty label
      {9, 512, -23, 0, {502.25, -31.58, 521.75, -17.02}},    // "tick": 1.5 em of 13
      {10, 439.0711, 119.0711, -45, {418.7177, 98.7177, 457.1617, 137.1617}},
  };
  ASSERT_EQ(map.texts.size(), 8u);
  for (std::size_t k = 0; k < map.texts.size(); ++k) EXPECT_EQ(map.texts[k].index, 3 + k);
  for (const TextCase& expected : texts) {
    SCOPED_TRACE(expected.index);
    const MappedText& text = map.texts[expected.index - 3];
    EXPECT_NEAR(text.anchor.x, expected.x, 1e-3);
    EXPECT_NEAR(text.anchor.y, expected.y, 1e-3);
    EXPECT_DOUBLE_EQ(text.rotation, expected.rotation);
    expect_box(text.box, expected.box.min_x, expected.box.min_y, expected.box.max_x,
               expected.box.max_y);
  }

  EXPECT_DOUBLE_EQ(map.view_box.x, 24);
  EXPECT_DOUBLE_EQ(map.view_box.y, -41);
  EXPECT_DOUBLE_EQ(map.view_box.width, 536);
  EXPECT_DOUBLE_EQ(map.view_box.height, 281);
  // From the start arrow's tail to busy's right edge, from the loop's top to done's bottom.
  expect_box(map.extent, 77, -37.1421, 552, 232);

  // Every state stands at its cell of the grid.
  EXPECT_DOUBLE_EQ(map.grid.origin.x, 192);
  EXPECT_DOUBLE_EQ(map.grid.origin.y, 32);
  EXPECT_DOUBLE_EQ(map.grid.pitch, 160);
  EXPECT_DOUBLE_EQ(map.grid.radius, 40);
  for (const MappedState& state : map.states) {
    EXPECT_DOUBLE_EQ(state.centre.x,
                     map.grid.origin.x + static_cast<double>(state.column) * map.grid.pitch);
    EXPECT_DOUBLE_EQ(state.centre.y,
                     map.grid.origin.y + static_cast<double>(state.row) * map.grid.pitch);
    EXPECT_DOUBLE_EQ(state.radius, map.grid.radius);
  }
}

TEST(InspectMachine, MapsLoopsBelowTurnedLabelsAndLabelsThatDrawNothing) {
  const Inspection inspection = inspected(kDownwards);
  const DrawingMap& map = inspection.map;
  ASSERT_EQ(map.transitions.size(), 3u);
  ASSERT_EQ(map.texts.size(), 6u);

  // Straight down from a (192, 32) to b (192, 192): shaft 77 to 147, head 182 to 202; the label
  // stands 10 units right of the middle, turned a quarter turn.
  const MappedText& down = map.texts[3];
  EXPECT_NEAR(down.anchor.x, 202, 1e-9);
  EXPECT_NEAR(down.anchor.y, 112, 1e-9);
  EXPECT_DOUBLE_EQ(down.rotation, 90);
  expect_box(down.box, 194.64, 104.448, 212.56, 119.552);
  expect_box(map.transitions[0].extent, 182, 77, 212.56, 147);

  // The loop below b: its circle about (192, 247) drawn but for the quarter facing the state,
  // its head out to x 207; its empty label is its anchor alone and widens nothing.
  expect_box(map.transitions[1].extent, 177.8579, 237, 207, 261.1421);
  expect_box(map.texts[4].box, 192, 247, 192, 247);
  expect_box(map.texts[5].box, map.texts[5].anchor.x, map.texts[5].anchor.y, map.texts[5].anchor.x,
             map.texts[5].anchor.y);

  EXPECT_DOUBLE_EQ(map.view_box.x, 24);
  EXPECT_DOUBLE_EQ(map.view_box.y, -16);
  EXPECT_DOUBLE_EQ(map.view_box.width, 216);
  EXPECT_DOUBLE_EQ(map.view_box.height, 281);
  EXPECT_NEAR(map.extent.max_y, 261.1421, 1e-3);
  EXPECT_NEAR(map.extent.min_x, 77, 1e-3);
}

TEST(InspectMachine, MarksTheStartOnTheCellTheStartArrowEnters) {
  const DrawingMap map = inspected(kTwice).map;
  ASSERT_EQ(map.states.size(), 3u);
  EXPECT_TRUE(map.states[0].accepting);
  EXPECT_TRUE(map.states[2].accepting);
  EXPECT_FALSE(map.states[0].start);
  EXPECT_TRUE(map.states[2].start);
  EXPECT_EQ(map.states[2].column, 2u);
  ASSERT_TRUE(std::holds_alternative<ArrowEnds>(map.transitions[0].ends));
  EXPECT_EQ(std::get<ArrowEnds>(map.transitions[0].ends).from, "t");
  EXPECT_EQ(std::get<ArrowEnds>(map.transitions[0].ends).to, "s");
}

// The root element's children in order: each element's name.
std::vector<std::string> root_children(std::string_view svg) {
  std::vector<std::string> names;
  std::size_t at = svg.find('>') + 1;  // past the root's start tag
  while (at < svg.size() && svg.compare(at, 6, "</svg>") != 0) {
    const std::size_t name_end = svg.find_first_of(" />", at + 1);
    const std::string name(svg.substr(at + 1, name_end - at - 1));
    names.push_back(name);
    const std::size_t close = svg.find("</" + name + ">", at);
    const std::size_t empty = svg.find("/>", at);
    const std::size_t start_tag_end = svg.find('>', at);
    at = empty != std::string_view::npos && empty + 1 == start_tag_end ? empty + 2
                                                                       : close + name.size() + 3;
  }
  return names;
}

TEST(InspectMachine, PointsIntoTheDocumentRenderMachineWrites) {
  std::vector<std::string> machines{std::string(kWorker), std::string(kDownwards),
                                    std::string(kTwice)};
  for (const char* name :
       {"divisible_by_3.json", "traffic_light.json", "turnstile.json", "vending_machine.json"}) {
    machines.push_back(read_example(name));
#ifndef _WIN32
    // A Windows build run under Wine may not reach the source tree; the inline machines stay.
    if (machines.back().empty()) ADD_FAILURE() << "cannot read examples/" << name;
#endif
    if (machines.back().empty()) machines.pop_back();
  }
  for (const std::string& json : machines) {
    SCOPED_TRACE(json.substr(0, 60));
    const Inspection inspection = inspected(json);
    const Result rendered = render_machine(json);
    ASSERT_TRUE(std::holds_alternative<std::string>(rendered));
    EXPECT_EQ(inspection.svg, std::get<std::string>(rendered));

    // Each run is a path on its own, and the runs in order, joined by the single spaces
    // between them, are the whole path data.
    const std::string_view svg = inspection.svg;
    const std::size_t d_begin = svg.find("<path d=\"") + 9;
    const std::string_view d = svg.substr(d_begin, svg.find('"', d_begin) - d_begin);
    std::vector<PathRange> runs;
    std::vector<const TextIndices*> owned;
    for (const MappedState& state : inspection.map.states) {
      runs.push_back(state.path);
      owned.push_back(&state.texts);
    }
    runs.push_back(inspection.map.start.path);
    owned.push_back(&inspection.map.start.texts);
    for (const MappedTransition& transition : inspection.map.transitions) {
      runs.push_back(transition.path);
      owned.push_back(&transition.texts);
    }
    std::string joined;
    for (const PathRange& run : runs) {
      ASSERT_LT(run.begin, run.end);
      ASSERT_LE(run.end, d.size());
      EXPECT_EQ(d[run.begin], 'M');
      if (!joined.empty()) joined += ' ';
      joined += d.substr(run.begin, run.end - run.begin);
    }
    EXPECT_EQ(joined, d);

    // Every text element belongs to exactly one part, and every mapped index names one.
    const std::vector<std::string> children = root_children(svg);
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0], "rect");
    EXPECT_EQ(children[1], "style");
    EXPECT_EQ(children[2], "path");
    std::vector<int> claimed(children.size(), 0);
    for (const TextIndices* texts : owned) {
      for (std::uint64_t index : *texts) {
        ASSERT_LT(index, children.size());
        EXPECT_EQ(children[index], "text");
        ++claimed[index];
      }
    }
    ASSERT_EQ(inspection.map.texts.size(), children.size() - 3);
    for (std::size_t k = 3; k < children.size(); ++k) EXPECT_EQ(claimed[k], 1) << k;

    // The extent holds every part's extent and every text's box.
    const MapBox& all = inspection.map.extent;
    const auto inside = [&](const MapBox& box) {
      EXPECT_LE(all.min_x, box.min_x);
      EXPECT_LE(all.min_y, box.min_y);
      EXPECT_GE(all.max_x, box.max_x);
      EXPECT_GE(all.max_y, box.max_y);
    };
    for (const MappedTransition& transition : inspection.map.transitions) inside(transition.extent);
    for (const MappedText& text : inspection.map.texts) {
      if (text.box.min_y != text.box.max_y) inside(text.box);
    }
  }
}

TEST(InspectMachine, FailsAsRenderMachineFails) {
  for (std::string_view json :
       {std::string_view(R"({"states": [], "accept": [], "start": 5})"),
        std::string_view(R"({"states": [["a"]], "accept": [], "start": "z", "transitions": []})"),
        std::string_view(R"({"states": [["a"]], "accept": [], "start": "a", "transitions": [)"
                         R"(["straight", "a", "q", ""]]})")}) {
    SCOPED_TRACE(json);
    const InspectionResult inspection = inspect_machine(json);
    const Result rendered = render_machine(json);
    ASSERT_TRUE(std::holds_alternative<Failure>(inspection));
    ASSERT_TRUE(std::holds_alternative<Failure>(rendered));
    EXPECT_EQ(std::get<Failure>(inspection).kind, std::get<Failure>(rendered).kind);
    const Failure& inspected_failure = std::get<Failure>(inspection);
    const Failure& rendered_failure = std::get<Failure>(rendered);
    EXPECT_EQ(inspected_failure.message, rendered_failure.message);
    EXPECT_EQ(inspected_failure.line, rendered_failure.line);
    EXPECT_EQ(inspected_failure.column, rendered_failure.column);
    ASSERT_EQ(inspected_failure.span.has_value(), rendered_failure.span.has_value());
    if (inspected_failure.span) {
      EXPECT_EQ(inspected_failure.span->begin, rendered_failure.span->begin);
      EXPECT_EQ(inspected_failure.span->end, rendered_failure.span->end);
    }
  }
}

// Each part's span names its token in the input: a state's name, the start member's string,
// a transition's object.
TEST(InspectMachine, SpansNameEachPartsToken) {
  const DrawingMap map = inspected(kWorker).map;
  const auto text_of = [](const std::optional<Span>& span) {
    return std::string(kWorker.substr(span->begin, span->end - span->begin));
  };
  for (const MappedState& state : map.states) {
    ASSERT_TRUE(state.span.has_value()) << state.name;
    EXPECT_EQ(text_of(state.span), "\"" + state.name + "\"");
  }
  ASSERT_TRUE(map.start.span.has_value());
  EXPECT_EQ(text_of(map.start.span), "\"idle\"");
  const std::string_view objects[] = {
      R"({"type": "straight", "from": "idle", "to": "busy", "label": "go"})",
      R"({"type": "arc", "from": "busy", "to": "idle", "label": "stop", "sweep": "clockwise"})",
      R"({"type": "self-arc", "state": "busy", "label": "tick", "position": "top"})",
      R"({"from": "busy", "to": "done", "label": "finish", "type": "straight"})",
  };
  ASSERT_EQ(map.transitions.size(), std::size(objects));
  for (std::size_t t = 0; t < map.transitions.size(); ++t) {
    ASSERT_TRUE(map.transitions[t].span.has_value()) << t;
    EXPECT_EQ(text_of(map.transitions[t].span), objects[t]);
  }
  // "done" stands on the second line of the text, at its 45th byte.
  EXPECT_EQ(map.states[2].span->line, 2u);
  EXPECT_EQ(map.states[2].span->column, 45u);
}

}  // namespace
}  // namespace quillmap

namespace quillmap {
namespace {

// With fit the view box and the background's corner widen to hold what is drawn and its
// margin; the rest of the document is the program's, and a drawing that was not cut off is the
// program's document whole.
TEST(Fit, WidensTheViewOverWhatIsDrawnAndChangesNothingElse) {
  struct Case {
    std::string_view name;
    std::string_view machine;
    std::string_view plain_opening;
    std::string_view fitted_opening;
    ViewBox fitted_view;
  };
  const Case cases[] = {
      {"an arc over a one-row machine",
       R"({"states":[["a","b"]],"accept":[],"start":"a","transitions":)"
       R"([["arc","b","a","x","anti-clockwise"]]})",
       R"(<svg viewBox="24.00 -16.00 376.00 96.00"><rect fill="white" x="24.00" y="-16.00")",
       R"(<svg viewBox="24.00 -24.86 376.00 104.86"><rect fill="white" x="24.00" y="-24.86")",
       {24, -24.86, 376, 104.86}},
      {"nothing cut off",
       R"({"states":[["a","b"]],"accept":[],"start":"a","transitions":[["straight","a","b","x"]]})",
       R"(<svg viewBox="24.00 -16.00 376.00 96.00"><rect fill="white" x="24.00" y="-16.00")",
       R"(<svg viewBox="24.00 -16.00 376.00 96.00"><rect fill="white" x="24.00" y="-16.00")",
       {24, -16, 376, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result plain = render_machine(c.machine);
    const Result fitted = render_machine(c.machine, Options{.fit = true});
    ASSERT_TRUE(std::holds_alternative<std::string>(plain));
    ASSERT_TRUE(std::holds_alternative<std::string>(fitted));
    const std::string& before = std::get<std::string>(plain);
    const std::string& after = std::get<std::string>(fitted);
    ASSERT_TRUE(before.starts_with(c.plain_opening));
    ASSERT_TRUE(after.starts_with(c.fitted_opening));
    EXPECT_EQ(after.substr(c.fitted_opening.size()), before.substr(c.plain_opening.size()));

    InspectionResult result = inspect_machine(c.machine, Options{.fit = true});
    ASSERT_TRUE(std::holds_alternative<Inspection>(result));
    const Inspection& inspection = std::get<Inspection>(result);
    EXPECT_EQ(inspection.svg, after);
    EXPECT_EQ(inspection.map.view_box.x, c.fitted_view.x);
    EXPECT_EQ(inspection.map.view_box.y, c.fitted_view.y);
    EXPECT_EQ(inspection.map.view_box.width, c.fitted_view.width);
    EXPECT_EQ(inspection.map.view_box.height, c.fitted_view.height);
    for (const Warning& warning : inspection.warnings) {
      EXPECT_NE(warning.kind, WarningKind::Clipped) << warning.message;
    }
  }
  // Without fit the inspection still says what is cut off.
  const Inspection plain = inspected(cases[0].machine);
  EXPECT_TRUE(std::any_of(plain.warnings.begin(), plain.warnings.end(),
                          [](const Warning& w) { return w.kind == WarningKind::Clipped; }));
}

TEST(Fit, AFailureIsTheDrawingsOwn) {
  const std::string_view machine = R"({"states":[["a"]],"accept":[],"start":"b","transitions":[]})";
  const Result plain = render_machine(machine);
  const Result fitted = render_machine(machine, Options{.fit = true});
  ASSERT_TRUE(std::holds_alternative<Failure>(fitted));
  EXPECT_EQ(std::get<Failure>(fitted).message, std::get<Failure>(plain).message);
  EXPECT_EQ(std::get<Failure>(fitted).kind, FailureKind::UnknownState);
  ASSERT_TRUE(std::get<Failure>(fitted).span.has_value());
  EXPECT_EQ(std::get<Failure>(fitted).span->begin, std::get<Failure>(plain).span->begin);
}

}  // namespace
}  // namespace quillmap
