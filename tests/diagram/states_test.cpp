#include "diagram/states.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagram/document.hpp"
#include "support/spelled_machine.hpp"

namespace quillmap::diagram {
namespace {

using format::testing::Row;

format::StateMachine machine(std::vector<Row> states, std::vector<std::string> accept = {},
                             std::string start = "") {
  format::testing::Spelled m;
  m.states = std::move(states);
  m.accept.insert(accept.begin(), accept.end());
  m.start = std::move(start);
  return format::testing::build(m);
}

// Where the state of that name stands; a name no cell holds fails the test.
Point at(const format::StateMachine& m, std::string_view name) {
  const format::NameIndex n = format::testing::index_of(m, name);
  EXPECT_TRUE(n != format::kNoName && m.is_state(n)) << name;
  if (n == format::kNoName || !m.is_state(n)) return Point{-1, -1};
  return position_of(m, n);
}

std::string texts_of(const Svg& svg) {
  std::string out;
  for (const TextItem& item : svg.texts) append_render(out, item);
  return out;
}

TEST(StateLayout, OneStateDrawsACircleItsNameAndItsSquare) {
  const format::StateMachine m = machine({{"a"}});
  Svg svg;
  lay_out_states(m, svg);
  EXPECT_EQ(render(svg.paths),
            "M 32.00 -8.00 a 1.00 1.00 0.00 0 0 0.00 16.00 a 1.00 1.00 0.00 0 0 0.00 -16.00");
  EXPECT_EQ(texts_of(svg), "<text x=\"32.00\" y=\"0.00\" class=\"state\">a</text>");
  EXPECT_EQ(svg.min_x, 0);
  EXPECT_EQ(svg.max_x, 40);
  EXPECT_EQ(svg.min_y, -8);
  EXPECT_EQ(svg.max_y, 8);
  EXPECT_EQ(at(m, "a").x, 32);
  EXPECT_EQ(at(m, "a").y, 0);
}

TEST(StateLayout, AcceptingStateGetsAnInnerRing) {
  // "z" is accepting but stands in no cell: it changes nothing.
  const format::StateMachine m =
      machine({{std::nullopt, std::nullopt}, {std::nullopt, "b"}}, {"b", "z"});
  Svg svg;
  lay_out_states(m, svg);
  EXPECT_EQ(render(svg.paths),
            "M 64.00 24.00 a 1.00 1.00 0.00 0 0 0.00 16.00 a 1.00 1.00 0.00 0 0 0.00 -16.00 "
            "m 0.00 1.00 a 1.00 1.00 0.00 0 0 0.00 14.00 a 1.00 1.00 0.00 0 0 0.00 -14.00");
  EXPECT_EQ(texts_of(svg), "<text x=\"64.00\" y=\"32.00\" class=\"state final\">b</text>");
  EXPECT_EQ(svg.min_x, 0);
  EXPECT_EQ(svg.max_x, 72);
  EXPECT_EQ(svg.min_y, 0);
  EXPECT_EQ(svg.max_y, 40);
}

TEST(StateLayout, EmptyCellsAndRowsKeepTheirPlace) {
  struct Case {
    std::vector<Row> states;
    std::string_view name;
    double x, y;
  };
  const Case cases[] = {
      {{{std::nullopt, "b"}, {"c"}}, "b", 64, 0},
      {{{std::nullopt, "b"}, {"c"}}, "c", 32, 32},
      {{{}, {"a"}}, "a", 32, 32},
      {{{}, {}, {std::nullopt, std::nullopt, ""}}, "", 96, 64},  // the empty name is a name
  };
  for (const Case& c : cases) {
    const format::StateMachine m = machine(c.states);
    Svg svg;
    lay_out_states(m, svg);
    EXPECT_EQ(at(m, c.name).x, c.x) << c.name;
    EXPECT_EQ(at(m, c.name).y, c.y) << c.name;
  }
}

TEST(StateLayout, RepeatedNameIsDrawnEveryTimeAndTheLastCellWins) {
  const format::StateMachine m = machine({{"a", "b"}, {std::nullopt, "a"}}, {"a"}, "a");
  Svg svg;
  lay_out_states(m, svg);
  EXPECT_EQ(svg.paths.size(), 6u + 3u + 6u);
  EXPECT_EQ(texts_of(svg),
            "<text x=\"32.00\" y=\"0.00\" class=\"state final\">a</text>"
            "<text x=\"64.00\" y=\"0.00\" class=\"state\">b</text>"
            "<text x=\"64.00\" y=\"32.00\" class=\"state final\">a</text>");
  EXPECT_EQ(m.names.size(), 2u);
  EXPECT_EQ(at(m, "a").x, 64);
  EXPECT_EQ(at(m, "a").y, 32);
}

TEST(StateLayout, BorrowsNamesFromTheMachine) {
  const format::StateMachine m = machine({{"a long name that no small-string buffer holds"}});
  Svg svg;
  lay_out_states(m, svg);
  EXPECT_EQ(svg.texts[0].text.data(), m.name(m.cells[0]).data());
}

TEST(StartMarker, ArrowFromTheOriginWithAnEmptyLabel) {
  const format::StateMachine m = machine({{"a"}}, {}, "a");
  Svg svg;
  lay_out_states(m, svg);
  EXPECT_EQ(draw_start_marker(m, svg), std::nullopt);
  const std::vector<geometry::PathInstruction> paths(svg.paths.begin(), svg.paths.end());
  EXPECT_EQ(geometry::render(std::span(paths).subspan(3)),
            "M 9.00 0.00 l 14.00 0.00 l -2.00 2.00 m 0.00 -4.00 l 2.00 2.00");
  EXPECT_EQ(render(svg.texts.back()),
            "<text x=\"16.00\" y=\"-2.00\" transform=\"rotate(0 16 -2)\"></text>");
  EXPECT_EQ(svg.max_x, 40);  // the marker does not widen the bounds
}

TEST(StartMarker, UnknownStartState) {
  struct Case {
    std::vector<Row> states;
    std::string start;
    std::string_view message;
  };
  const Case cases[] = {
      {{}, "a", "Unknown start state 'a'"},
      {{{std::nullopt}, {}}, "a", "Unknown start state 'a'"},
      {{{"a"}}, "b", "Unknown start state 'b'"},  // "b" is accepting only
      {{{"a"}}, "A", "Unknown start state 'A'"},  // names compare byte for byte
      // The name's control characters are written out; its quotes stay as they are.
      {{{"a"}}, "\x1b[2J\x1b]0;owned\x07", "Unknown start state '\\u{1b}[2J\\u{1b}]0;owned\\u{7}'"},
      {{{"a"}}, "it's\n\xc2\x9b", "Unknown start state 'it's\\n\\u{9b}'"},
  };
  for (const Case& c : cases) {
    const format::StateMachine m = machine(c.states, {"b"}, c.start);
    Svg svg;
    lay_out_states(m, svg);
    const std::size_t drawn = svg.paths.size();
    EXPECT_EQ(draw_start_marker(m, svg), c.message);
    EXPECT_EQ(svg.paths.size(), drawn);
  }
}

}  // namespace
}  // namespace quillmap::diagram
