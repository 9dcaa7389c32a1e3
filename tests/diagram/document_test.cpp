// A whole diagram from machine to document text.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "diagram/states.hpp"
#include "diagram/svg.hpp"
#include "diagram/transitions.hpp"
#include "support/two_state_machine.hpp"

namespace quillmap::diagram {
namespace {

TEST(WholeDiagram, TwoStatesOneStraightTransition) {
  format::StateMachine m;
  m.states = {{"a", "b"}};
  m.accept = {"b"};
  m.start = "a";
  m.transitions = {format::Straight{"a", "b", "x"}};

  Svg canvas;
  const PositionTable positions = lay_out_states(m, canvas);
  ASSERT_EQ(draw_start_marker(m.start, positions, canvas), std::nullopt);
  ASSERT_EQ(draw_transitions(m.transitions, positions, canvas), std::nullopt);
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

}  // namespace
}  // namespace quillmap::diagram
