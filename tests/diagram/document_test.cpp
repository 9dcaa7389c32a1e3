// A whole diagram from machine to document text.
#include <gtest/gtest.h>

#include <utility>

#include "diagram/states.hpp"
#include "diagram/svg.hpp"
#include "diagram/transitions.hpp"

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
  constexpr std::string_view expected =
      "<svg viewBox=\"24.00 -16.00 376.00 96.00\"><rect fill=\"white\" x=\"24.00\" y=\"-16.00\" "
      "width=\"100%\" height=\"100%\" />"
      "<style>path{fill:none;stroke:black;stroke-linecap:round}"
      "text{text-anchor:middle;dominant-baseline:middle}.state{font-size:x-large}"
      ".state.final{font-weight:bold}.self-arrow{font-size:small}</style>"
      "<path d=\"M 192.00 -8.00 a 5.00 5.00 0.00 0 0 0.00 80.00 a 5.00 5.00 0.00 0 0 0.00 -80.00 "
      "M 352.00 -8.00 a 5.00 5.00 0.00 0 0 0.00 80.00 a 5.00 5.00 0.00 0 0 0.00 -80.00 "
      "m 0.00 5.00 a 5.00 5.00 0.00 0 0 0.00 70.00 a 5.00 5.00 0.00 0 0 0.00 -70.00 "
      "M 77.00 32.00 l 70.00 0.00 l -10.00 10.00 m 0.00 -20.00 l 10.00 10.00 "
      "M 237.00 32.00 l 70.00 0.00 l -10.00 10.00 m 0.00 -20.00 l 10.00 10.00\"/>"
      "<text x=\"192.00\" y=\"32.00\" class=\"state\">a</text>"
      "<text x=\"352.00\" y=\"32.00\" class=\"state final\">b</text>"
      "<text x=\"112.00\" y=\"22.00\" transform=\"rotate(0 112 22)\"></text>"
      "<text x=\"272.00\" y=\"22.00\" transform=\"rotate(0 272 22)\">x</text></svg>";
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
