// A whole diagram from machine to document text.
#include "diagram/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "api/drawing.hpp"
#include "diagram/states.hpp"
#include "diagram/transitions.hpp"
#include "format/byte_source.hpp"
#include "support/spelled_machine.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap::diagram {
namespace {

TEST(WholeDiagram, TwoStatesOneStraightTransition) {
  format::testing::Spelled spelled;
  spelled.states = {{"a", "b"}};
  spelled.accept = {"b"};
  spelled.start = "a";
  spelled.transitions = {format::testing::Straight{"a", "b", "x"}};
  const format::StateMachine m = format::testing::build(spelled);

  Svg canvas;
  lay_out_states(m, canvas);
  ASSERT_EQ(draw_start_marker(m, canvas), std::nullopt);
  ASSERT_EQ(draw_transitions(m, canvas), std::nullopt);
  EXPECT_EQ(canvas.min_x, 0);
  EXPECT_EQ(canvas.max_x, 72);
  EXPECT_EQ(canvas.min_y, -8);
  EXPECT_EQ(canvas.max_y, 8);

  // The run writes the document straight from the drawn canvas, scaling as it goes; it must
  // be the document of the scaled canvas to the byte.
  const std::string expected = test::two_state_document();
  EXPECT_EQ(render(scaled(canvas, 5, -8, -8)), expected);
  EXPECT_EQ(render_scaled(canvas, 5, -8, -8), expected);

  // The run writes from a canvas that it uses up on the way; the text is the same.
  Svg used = canvas;
  EXPECT_EQ(render_scaled(std::move(used), 5, -8, -8), expected);
  EXPECT_TRUE(used.paths.empty());
  EXPECT_TRUE(used.texts.empty());
  EXPECT_EQ(render_scaled(canvas, 5, -8, -8), expected);  // the copy was its own
}

// The document written while the machine is drawn is the document of the drawn canvas, for
// machines whose bounds only self-loops widen, whose names repeat or need escaping, whose
// labels are long, whose arrows repeat their heads, and whose drawing fails part way.
TEST(WholeDiagram, WrittenWhileDrawnIsTheDocumentOfTheDrawnCanvas) {
  const std::string loops = R"({"states": [["a", "b", null], [null, "c", "a"]], "accept": ["c"],
    "start": "b", "transitions": [
      {"type": "self-arc", "state": "b", "label": "top", "position": "top"},
      {"type": "self-arc", "state": "c", "label": "<&>", "position": "bottom"},
      {"type": "arc", "from": "a", "to": "c", "label": "x", "sweep": "clockwise"},
      {"type": "straight", "from": "c", "to": "b", "label": ""}]})";
  const std::string failing = R"({"states": [["a", "b"]], "accept": [], "start": "a",
    "transitions": [{"type": "self-arc", "state": "a", "label": "", "position": "bottom"},
      {"type": "straight", "from": "a", "to": "z", "label": "y"},
      {"type": "self-arc", "state": "q", "label": "", "position": "top"}]})";
  const std::string unknown_start = R"({"states": [["a"]], "accept": [], "start": "s",
    "transitions": []})";
  // A label longer than any buffer the document is gathered in, between two short ones.
  const std::string long_label = R"({"states": [["a", "b"]], "accept": ["a"], "start": "a",
    "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "<"},
      {"type": "straight", "from": "b", "to": "a", "label": ")" +
                                 std::string(20000, '&') +
                                 R"("}, {"type": "self-arc", "state": "a", "label": "&",
      "position": "top"}]})";
  // Arrows that repeat their heads' angles, and outlines and loops that repeat theirs, so that
  // each run's text is written once and copied.
  const std::string repeated = R"({"states": [["a", "b", "c", "d"], ["e", "f", "g", "h"]],
    "accept": ["h"], "start": "a", "transitions": [
      {"type": "straight", "from": "a", "to": "b", "label": "1"},
      {"type": "straight", "from": "b", "to": "c", "label": "2"},
      {"type": "straight", "from": "c", "to": "d", "label": "3"},
      {"type": "straight", "from": "d", "to": "c", "label": "4"},
      {"type": "arc", "from": "e", "to": "f", "label": "5", "sweep": "clockwise"},
      {"type": "arc", "from": "f", "to": "g", "label": "6", "sweep": "clockwise"},
      {"type": "straight", "from": "a", "to": "f", "label": "7"},
      {"type": "straight", "from": "c", "to": "h", "label": "8"},
      {"type": "self-arc", "state": "a", "label": "9", "position": "top"},
      {"type": "self-arc", "state": "b", "label": "10", "position": "top"},
      {"type": "self-arc", "state": "g", "label": "11", "position": "bottom"},
      {"type": "self-arc", "state": "h", "label": "12", "position": "bottom"}]})";
  for (const std::string& json :
       {loops, failing, unknown_start, long_label, repeated, std::string("{")}) {
    format::MemorySource drawn_source(json);
    format::StateMachine drawn_machine;
    Svg canvas;
    const std::optional<Failure> drawn_failure = draw_machine(drawn_source, drawn_machine, canvas);

    format::MemorySource source(json);
    format::StateMachine machine;
    std::string document = "untouched";
    const std::optional<Failure> failure = draw_document(source, machine, document);
    ASSERT_EQ(failure.has_value(), drawn_failure.has_value()) << json;
    if (failure) {
      EXPECT_EQ(failure->message, drawn_failure->message);
      EXPECT_EQ(document, "untouched");
    } else {
      EXPECT_EQ(document, render_document(std::move(canvas))) << json;
    }
  }
}

}  // namespace
}  // namespace quillmap::diagram
