/*
 * Checks what draw_transitions puts on an Svg canvas: path steps, label texts and bounds, compared
 * as exact strings and numbers. A small fixed grid of states is wrapped around the transitions
 * under test, and draw() runs one transition and renders the canvas to text for the table-driven
 * tests. The last two tests call draw_transitions directly, to look at several transitions in
 * order, at where label text is stored and at what the canvas holds after an error. The machine
 * has to outlive the canvas drawn from it, because the texts on the canvas view its labels.
 */
#include "diagram/transitions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diagram/document.hpp"
#include "support/spelled_machine.hpp"

namespace quillmap::diagram {
namespace {

using format::Position;
using format::Sweep;
using format::testing::Arc;
using format::testing::SelfArc;
using format::testing::SpelledTransition;
using format::testing::Straight;

// "a" at (32, 0), "b" at (64, 0), "c" at (32, 32), with these transitions.
format::StateMachine grid(std::vector<SpelledTransition> transitions) {
  format::testing::Spelled spelled;
  // The second row is there for the arc that runs straight down and for loops on a state that does
  // not sit at y 0.
  spelled.states = {{"a", "b"}, {"c"}};
  spelled.start = "a";
  spelled.transitions = std::move(transitions);
  return format::testing::build(spelled);
}

// Members are destroyed in reverse order, so svg, which views the labels, goes before the machine
// that owns them. Keep machine first.
struct Drawn {
  format::StateMachine machine;  // the canvas borrows its labels
  std::string path;
  std::string text;
  Svg svg;
};

Drawn draw(const SpelledTransition& transition) {
  Drawn out;
  out.machine = grid({transition});
  const auto failure = draw_transitions(out.machine, out.svg);
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns Drawn.
  EXPECT_EQ(failure, std::nullopt);
  // Path and labels become strings of their own here, so the tests that compare them do not follow
  // a borrowed label after the return.
  out.path = render(out.svg.paths);
  for (const TextItem& item : out.svg.texts) append_render(out.text, item);
  return out;
}

TEST(TransitionDrawing, StraightIsAnArrowBetweenTheStates) {
  const Drawn d = draw(Straight{"a", "b", "x"});
  // The line keeps 9 away from both centres: 32 + 9 = 41, and 41 + 14 = 55 = 64 - 9. The head is
  // drawn from the tip (55, 0) back to (53, 2), skips to (53, -2) and returns to the tip.
  EXPECT_EQ(d.path, "M 41.00 0.00 l 14.00 0.00 l -2.00 2.00 m 0.00 -4.00 l 2.00 2.00");
  EXPECT_EQ(d.text, "<text x=\"48.00\" y=\"-2.00\" transform=\"rotate(0 48 -2)\">x</text>");
  // The label sits at y -2 and the line reaches x 55, yet the bounds stay at 0: a straight arrow
  // does not widen them.
  EXPECT_EQ(d.svg.min_y, 0);
  EXPECT_EQ(d.svg.max_x, 0);
}

TEST(TransitionDrawing, ArcsBowToTheSideTheirSweepNames) {
  struct Case {
    Arc arc;
    std::string_view path;
    std::string_view text;
  };
  // An arc leaves the state 9 from its centre at 45 degrees to the chord: 9 * 0.7071 = 6.36, so it
  // starts at (38.36, 6.36) and ends 19.27 further right, at 64 - 6.36. A "-0.00" is a tiny
  // negative offset after rounding, and its sign is part of the text compared.
  const Case cases[] = {
      // Below the row, label below.
      {Arc{"a", "b", "x", Sweep::AntiClockwise},
       "M 38.36 6.36 c 4.54 4.54 14.73 4.54 19.27 0.00 "
       "l -0.00 2.83 m -2.83 -2.83 l 2.83 0.00",
       "<text x=\"48.00\" y=\"7.58\" transform=\"rotate(0 48 7.575974020452618)\">x</text>"},
      // The mirror image above the row.
      {Arc{"a", "b", "x", Sweep::Clockwise},
       "M 38.36 -6.36 c 4.54 -4.54 14.73 -4.54 19.27 0.00 "
       "l -2.83 0.00 m 2.83 -2.83 l 0.00 2.83",
       "<text x=\"48.00\" y=\"-7.58\" transform=\"rotate(0 48 -7.575974020452618)\">x</text>"},
      // Straight down: the label turns by 90 and sits to the left.
      {Arc{"a", "c", "y", Sweep::AntiClockwise},
       "M 25.64 6.36 c -4.54 4.54 -4.54 14.73 0.00 19.27 "
       "l -2.83 0.00 m 2.83 -2.83 l 0.00 2.83",
       "<text x=\"24.42\" y=\"16.00\" transform=\"rotate(90 24.42402597954738 16)\">y</text>"},
      // From a state to itself: atan2(0, 0) is 0, so a small arc beside the state.
      {Arc{"a", "a", "z", Sweep::AntiClockwise},
       "M 38.36 6.36 c 3.00 3.00 -15.73 3.00 -12.73 0.00 "
       "l -0.00 2.83 m -2.83 -2.83 l 2.83 0.00",
       "<text x=\"32.00\" y=\"6.49\" transform=\"rotate(0 32 6.485281374238571)\">z</text>"},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(c.arc);
    EXPECT_EQ(d.path, c.path);
    EXPECT_EQ(d.text, c.text);
    // These arcs bow away from the row, but like straight arrows they leave the vertical bounds
    // alone.
    EXPECT_EQ(d.svg.min_y, 0);
    EXPECT_EQ(d.svg.max_y, 0);
  }
}

TEST(TransitionDrawing, SelfLoopsAboveAndBelow) {
  struct Case {
    SelfArc loop;
    std::string_view path;
    std::string_view text;
    double min_y, max_y;
  };
  // On "a" the top loop fills the square from (30, -13) to (34, -9), with its label at the centre
  // (32, -11). It starts 9 above the state's centre and rises 4, which gives min_y -13. For the
  // bottom loop on "c" the same sums go down: 32 + 9 + 4 = 45.
  const Case cases[] = {
      {SelfArc{"a", "t", Position::Top},
       "M 34.00 -9.00 a 1.00 1.00 0.00 0 0 -4.00 -4.00 m 4.00 0.00 "
       "a 1.00 1.00 0.00 0 0 -4.00 4.00 v -1.00 m 0.00 1.00 h -1.00",
       "<text x=\"32.00\" y=\"-11.00\" class=\"self-arrow\">t</text>", -13, 0},
      // On a lower row the loop stays inside bounds that already take in the origin.
      {SelfArc{"c", "t", Position::Top},
       "M 34.00 23.00 a 1.00 1.00 0.00 0 0 -4.00 -4.00 m 4.00 0.00 "
       "a 1.00 1.00 0.00 0 0 -4.00 4.00 v -1.00 m 0.00 1.00 h -1.00",
       "<text x=\"32.00\" y=\"21.00\" class=\"self-arrow\">t</text>", 0, 0},
      // The top loop turned half a turn: steps become LineBy and tiny offsets keep their sign.
      {SelfArc{"c", "u", Position::Bottom},
       "M 30.00 41.00 a 1.00 1.00 180.00 0 0 4.00 4.00 m -4.00 0.00 "
       "a 1.00 1.00 180.00 0 0 4.00 -4.00 l 0.00 1.00 m -0.00 -1.00 l 1.00 -0.00",
       "<text x=\"32.00\" y=\"43.00\" class=\"self-arrow\">u</text>", 0, 45},
  };
  for (const Case& c : cases) {
    const Drawn d = draw(c.loop);
    EXPECT_EQ(d.path, c.path);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.svg.min_y, c.min_y);
    EXPECT_EQ(d.svg.max_y, c.max_y);
    // A loop reaches x 34 but widens the bounds vertically, not sideways.
    EXPECT_EQ(d.svg.min_x, 0);
    EXPECT_EQ(d.svg.max_x, 0);
  }
}

TEST(TransitionDrawing, DrawsInOrderAndBorrowsLabels) {
  const format::StateMachine machine = grid({
      SelfArc{"a", "a label long enough to live outside the string", Position::Top},
      Straight{"a", "b", "s"},
      Arc{"b", "a", "r", Sweep::Clockwise},
  });
  Svg svg;
  EXPECT_EQ(draw_transitions(machine, svg), std::nullopt);
  // A loop takes seven steps (move, arc, move, arc, line, move, line), a straight arrow or an arc
  // five: a move, the stroke and three steps for the head.
  EXPECT_EQ(svg.paths.size(), 7u + 5u + 5u);
  ASSERT_EQ(svg.texts.size(), 3u);
  // Equal addresses, not just equal text, show that the canvas views the machine's own string; a
  // copy would fail here.
  EXPECT_EQ(svg.texts[0].text.data(), machine.transitions[0].label.data());
  EXPECT_EQ(svg.texts[1].text, "s");
  EXPECT_EQ(svg.texts[2].text, "r");
  // The third transition starts at step 7 + 5 = 12, and its curve follows at 13.
  EXPECT_TRUE(std::holds_alternative<geometry::MoveTo>(svg.paths[12]));
  EXPECT_TRUE(std::holds_alternative<geometry::CubicBy>(svg.paths[13]));
}

TEST(TransitionDrawing, UnknownStatesStopTheDrawing) {
  struct Case {
    SpelledTransition transition;
    std::string_view message;
  };
  // With both ends unknown the start is the one reported. In the last case the bytes c2 85 are one
  // character, U+0085, and get one escape, while the accented letter after the delete character is
  // kept as it is.
  const Case cases[] = {
      {Straight{"q", "b", ""}, "Unknown start state 'q' (attempting to connect 'q' to 'b')"},
      {Straight{"a", "q", ""}, "Unknown end state 'q' (attempting to connect 'a' to 'q')"},
      {Straight{"p", "q", ""}, "Unknown start state 'p' (attempting to connect 'p' to 'q')"},
      {Arc{"p", "q", "", Sweep::Clockwise},
       "Unknown start state 'p' (attempting to connect 'p' to 'q')"},
      {Arc{"a", "it's", "", Sweep::AntiClockwise},
       "Unknown end state 'it's' (attempting to connect 'a' to 'it's')"},
      {SelfArc{"q", "", Position::Bottom}, "Unknown state 'q' (attempting to connect to itself)"},
      // Every quoted name has its control characters written out, and only those.
      {Straight{"p\nq", "b\t\"", ""},
       "Unknown start state 'p\\nq' (attempting to connect 'p\\nq' to 'b\\t\"')"},
      {Arc{"a", "\x1b]0;owned\x07", "", Sweep::Clockwise},
       "Unknown end state '\\u{1b}]0;owned\\u{7}' (attempting to connect 'a' to "
       "'\\u{1b}]0;owned\\u{7}')"},
      {SelfArc{"\xc2\x85\x7f\xc3\xa9", "", Position::Top},
       "Unknown state '\\u{85}\\u{7f}\xc3\xa9' (attempting to connect to itself)"},
  };
  for (const Case& c : cases) {
    // The good transition before is drawn; the one after the failure is not looked at.
    const format::StateMachine machine =
        grid({Straight{"a", "b", ""}, c.transition, SelfArc{"a", "", Position::Top}});
    Svg svg;
    EXPECT_EQ(draw_transitions(machine, svg), c.message);
    // Five steps and one text are what the good straight arrow gives by itself; its empty label
    // still makes a text item. Had the loop after the failure been drawn, min_y would be -13.
    EXPECT_EQ(svg.paths.size(), 5u);
    EXPECT_EQ(svg.texts.size(), 1u);
    EXPECT_EQ(svg.min_y, 0);
  }
  // A machine without states still names a start, and a loop on that name must give the ordinary
  // unknown-state message.
  format::testing::Spelled no_states;
  no_states.start = "a";
  no_states.transitions = {SelfArc{"a", "", Position::Top}};
  const format::StateMachine empty = format::testing::build(no_states);
  Svg svg;
  EXPECT_EQ(draw_transitions(empty, svg), "Unknown state 'a' (attempting to connect to itself)");
}

}  // namespace
}  // namespace quillmap::diagram
