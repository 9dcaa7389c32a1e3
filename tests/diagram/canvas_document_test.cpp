/*
 * Checks the SVG text a canvas is written as, and the geometry placed on it beforehand. Canvases
 * are built by hand or through arrow, then rendered and compared with literal text, so one changed
 * digit or space fails. The canvas keeps full numbers; rounding coordinates to two decimals and
 * reducing angles happen as the text is written, which is why some tests read fields and others
 * read text. Scaling yields a new canvas and leaves its source alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "diagram/document.hpp"
#include "support/style_sheet.hpp"

namespace quillmap::diagram {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the expected text around a canvas's contents. The white background repeats the view box's
// origin, so x and y must match the first two numbers of view_box; rest has to bring the path, the
// texts and the closing tag.
std::string document(std::string_view view_box, std::string_view x, std::string_view y,
                     std::string_view rest) {
  std::string out = "<svg viewBox=\"";
  out += view_box;
  out += "\"><rect fill=\"white\" x=\"";
  out += x;
  out += "\" y=\"";
  out += y;
  out += "\" width=\"100%\" height=\"100%\" />";
  out += test::kStyleSheet;
  out += rest;
  return out;
}

// The angle is taken modulo 360 with the sign of the dividend, then anything strictly between 90
// and 270 in size moves half a turn towards zero. So -1000 leaves -280 and stays, 100 becomes -80,
// and 269.5 becomes 89.5 while 270 is kept.
TEST(RotateAttribute, ReducesByTruncatingRemainderAndKeepsLabelsUpright) {
  struct Case {
    double angle;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, "0"},
      {45, "45"},
      {180, "0"},
      {-135, "45"},
      {90, "90"},
      {-90, "-90"},
      {270, "270"},
      {-270, "-270"},
      {100, "-80"},
      {-100, "80"},
      {269.5, "89.5"},
      {765, "45"},
      {-1000, "-280"},
      {1e21, "280"},
      {-1e21, "-280"},
      {-0.0, "-0"},
      {-26.56505117707799, "-26.56505117707799"},
  };
  for (const Case& c : cases) {
    // The anchor is written with two decimals, but the angle and centre keep their digits, as
    // 282.5 shows.
    const std::string expected = "<text x=\"0.00\" y=\"0.00\" transform=\"rotate(" +
                                 std::string(c.expected) + " 50 282.5)\"></text>";
    EXPECT_EQ(render(TextItem{"", 0, 0, Rotate{c.angle, 50, 282.5}}), expected) << c.angle;
  }
}

// The extra's type picks the class. 1.005 gives 1.00 because the nearest double lies just below
// it, and -0.001 keeps its sign as -0.00.
TEST(TextElement, CarriesItsClassAndEscapesMarkup) {
  struct Case {
    TextItem item;
    std::string_view expected;
  };
  const Case cases[] = {
      {{"a", 32, 0, State{}}, "<text x=\"32.00\" y=\"0.00\" class=\"state\">a</text>"},
      {{"b", 1.005, -0.001, FinalState{}},
       "<text x=\"1.00\" y=\"-0.00\" class=\"state final\">b</text>"},
      {{"c", 0, -11, SelfArrow{}}, "<text x=\"0.00\" y=\"-11.00\" class=\"self-arrow\">c</text>"},
      {{"a<b & c>", 0, 0, State{}},
       "<text x=\"0.00\" y=\"0.00\" class=\"state\">a&lt;b &amp; c&gt;</text>"},
      // Only the three markup characters are replaced.
      {{"\"q' &amp;", 0, 0, State{}},
       "<text x=\"0.00\" y=\"0.00\" class=\"state\">\"q' &amp;amp;</text>"},
      {{"", 0, 0, State{}}, "<text x=\"0.00\" y=\"0.00\" class=\"state\"></text>"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.item), c.expected);
}

TEST(Document, EmptyCanvas) {
  const Svg empty;
  EXPECT_EQ(render(empty),
            document("-8.00 -8.00 16.00 16.00", "-8.00", "-8.00", "<path d=\"\"/></svg>"));
  // Scaling about -8 sends 0 to (0 + 8) * 5 - 8 = 32. The margin of 8 is added on writing and is
  // not scaled, so the box is still 16 wide.
  const Svg grown = scaled(empty, 5, -8, -8);
  EXPECT_EQ(grown.min_x, 32);
  EXPECT_EQ(grown.max_x, 32);
  EXPECT_EQ(grown.min_y, 32);
  EXPECT_EQ(grown.max_y, 32);
  EXPECT_EQ(render(grown),
            document("24.00 24.00 16.00 16.00", "24.00", "24.00", "<path d=\"\"/></svg>"));
}

TEST(Document, PathComesBeforeTextsWhicheverWasAddedFirst) {
  Svg svg;
  svg.texts.push_back(TextItem{"t", 1, 2, State{}});
  svg.texts.push_back(TextItem{"u", 3, 4, SelfArrow{}});
  svg.paths.push_back(geometry::MoveTo{1, 2});
  svg.paths.push_back(geometry::ClosePath{});
  // The view box follows these fields, not the contents: the width is 10 + 1 + 16 = 27, and the
  // text at y = 4 does not stretch the height past 3 + 2.5 + 16 = 21.5.
  svg.min_x = -1;
  svg.max_x = 10;
  svg.min_y = -2.5;
  svg.max_y = 3;
  EXPECT_EQ(render(svg), document("-9.00 -10.50 27.00 21.50", "-9.00", "-10.50",
                                  "<path d=\"M 1.00 2.00 Z\"/>"
                                  "<text x=\"1.00\" y=\"2.00\" class=\"state\">t</text>"
                                  "<text x=\"3.00\" y=\"4.00\" class=\"self-arrow\">u</text>"
                                  "</svg>"));
}

// The shaft is cut by 9 at each end, so a length of 100 leaves 82, and one under 18 runs
// backwards: 14.14 - 18 = -3.86, or -2.73 on each axis. The label sits 2 off the midpoint, on a
// side set by the arrow's true direction even when its text is turned upright.
TEST(Arrow, ShaftHeadAndLabel) {
  struct Case {
    double x1, y1, x2, y2;
    std::string_view path;
    std::string_view text;
  };
  const Case cases[] = {
      {0, 0, 100, 0, "M 9.00 0.00 l 82.00 0.00 l -2.00 2.00 m 0.00 -4.00 l 2.00 2.00",
       "<text x=\"50.00\" y=\"-2.00\" transform=\"rotate(0 50 -2)\">a</text>"},
      {0, 0, 10, 10, "M 6.36 6.36 l -2.73 -2.73 l -2.83 0.00 m 2.83 -2.83 l 0.00 2.83",
       "<text x=\"6.41\" y=\"3.59\" "
       "transform=\"rotate(45 6.414213562373095 3.585786437626905)\">a</text>"},
      // Up and to the left: -135 degrees, written upright as 45.
      {64, 32, 32, 0, "M 57.64 25.64 l -19.27 -19.27 l 2.83 0.00 m -2.83 2.83 l 0.00 -2.83",
       "<text x=\"46.59\" y=\"17.41\" "
       "transform=\"rotate(45 46.58578643762691 17.414213562373096)\">a</text>"},
      // Both ends the same: the line runs from 9 right of the point to 9 left of it.
      {5, 5, 5, 5, "M 14.00 5.00 l -18.00 0.00 l -2.00 2.00 m 0.00 -4.00 l 2.00 2.00",
       "<text x=\"5.00\" y=\"3.00\" transform=\"rotate(0 5 3)\">a</text>"},
  };
  for (const Case& c : cases) {
    Svg svg;
    arrow(svg, c.x1, c.y1, c.x2, c.y2, "a");
    EXPECT_EQ(render(svg.paths), c.path);
    ASSERT_EQ(svg.texts.size(), 1u);
    EXPECT_EQ(render(svg.texts[0]), c.text);
    // The bounds stay at zero even for a line reaching x = 100: arrow does not widen them.
    EXPECT_EQ(svg.min_x, 0);
    EXPECT_EQ(svg.max_x, 0);
    EXPECT_EQ(svg.min_y, 0);
    EXPECT_EQ(svg.max_y, 0);
  }
}

// The leftward arrow stores 180 and is written as 0, so code reading the field must not expect the
// reduced angle.
TEST(Arrow, AngleKeepsAllItsDigitsUntilWritten) {
  Svg svg;
  arrow(svg, 0, 0, 10, 10, "");
  arrow(svg, 0, 0, -10, 0, "");
  arrow(svg, 0, 0, 0, 10, "");
  arrow(svg, 0, 0, 0, -10, "");
  ASSERT_EQ(svg.texts.size(), 4u);
  EXPECT_EQ(std::get<Rotate>(svg.texts[0].extra).angle, 45.0);
  EXPECT_EQ(std::get<Rotate>(svg.texts[1].extra).angle, 180.0);
  EXPECT_EQ(std::get<Rotate>(svg.texts[2].extra).angle, 90.0);
  EXPECT_EQ(std::get<Rotate>(svg.texts[3].extra).angle, -90.0);
  EXPECT_NE(render(svg.texts[1]).find("rotate(0 "), std::string::npos);
}

// Both operand orders are tried because a plain comparison with NaN is false, which would make the
// result depend on the order.
TEST(Bounds, NaNGivesWayToTheOtherOperand) {
  EXPECT_EQ(smaller(1, 2), 1);
  EXPECT_EQ(smaller(2, 1), 1);
  EXPECT_EQ(larger(1, 2), 2);
  EXPECT_EQ(larger(2, 1), 2);
  EXPECT_EQ(smaller(kNaN, 3), 3);
  EXPECT_EQ(smaller(3, kNaN), 3);
  EXPECT_EQ(larger(kNaN, -3), -3);
  EXPECT_EQ(larger(-3, kNaN), -3);
  EXPECT_TRUE(std::isnan(smaller(kNaN, kNaN)));
}

TEST(ScaledCanvas, MapsBoundsTextsAndRotationCentres) {
  Svg svg;
  svg.min_x = -1;
  svg.max_x = 2;
  svg.min_y = -3;
  svg.max_y = 4;
  svg.paths.push_back(geometry::LineBy{1, 1});
  svg.texts.push_back(TextItem{"s", 1, 1, FinalState{}});
  svg.texts.push_back(TextItem{"r", 2, 0, Rotate{-135, 2, 0}});

  // x by -2 about 1, y by 3 about -1: the x bounds swap sides and stay unsorted.
  const Svg result = scaled_independent(svg, -2, 3, 1, -1);
  // Each bound maps on its own: (-1 - 1) * -2 + 1 = 5 and (2 - 1) * -2 + 1 = -1. The relative line
  // below is multiplied without the origin.
  EXPECT_EQ(result.min_x, 5);
  EXPECT_EQ(result.max_x, -1);
  EXPECT_EQ(result.min_y, -7);
  EXPECT_EQ(result.max_y, 14);
  EXPECT_EQ(render(result.paths), "l -2.00 3.00");
  ASSERT_EQ(result.texts.size(), 2u);
  // Equal pointers show that the characters are shared, not copied, so their storage must outlive
  // both canvases.
  EXPECT_EQ(result.texts[0].text.data(), svg.texts[0].text.data());
  EXPECT_EQ(render(result.texts[0]), "<text x=\"1.00\" y=\"5.00\" class=\"state final\">s</text>");
  EXPECT_EQ(render(result.texts[1]),
            "<text x=\"-1.00\" y=\"2.00\" transform=\"rotate(45 -1 2)\">r</text>");
  // The rotation's centre moves with the canvas, but its angle is kept even when x is mirrored.
  EXPECT_EQ(std::get<Rotate>(result.texts[1].extra).angle, -135);

  // The source is left as it was.
  EXPECT_EQ(svg.min_x, -1);
  EXPECT_EQ(render(svg.texts[1]),
            "<text x=\"2.00\" y=\"0.00\" transform=\"rotate(45 2 0)\">r</text>");

  // (1 + 8) * 5 - 8 = 37; an extra without coordinates passes through with its kind.
  EXPECT_EQ(std::get<Rotate>(scaled(ExtraData{Rotate{10, 1, 2}}, 5, -8, -8)).cx, 37);
  EXPECT_TRUE(std::holds_alternative<SelfArrow>(scaled(ExtraData{SelfArrow{}}, 5, -8, -8)));
}

}  // namespace
}  // namespace quillmap::diagram
