#include "geometry/path_instruction.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace quillmap::geometry {
namespace {

struct Case {
  PathInstruction instruction;
  std::string_view expected;
};

TEST(PathInstructionText, EveryVariantWritesItsLetterAndFieldsInOrder) {
  const Case cases[] = {
      {MoveTo{9, 0}, "M 9.00 0.00"},
      {MoveBy{-1.5, 2.25}, "m -1.50 2.25"},
      {LineTo{1, 2}, "L 1.00 2.00"},
      {LineBy{-2, 2}, "l -2.00 2.00"},
      {VerticalTo{3}, "V 3.00"},
      {VerticalBy{-3}, "v -3.00"},
      {HorizontalTo{4}, "H 4.00"},
      {HorizontalBy{-4}, "h -4.00"},
      {CubicTo{1, 2, 3, 4, 5, 6}, "C 1.00 2.00 3.00 4.00 5.00 6.00"},
      {CubicBy{-1, -2, -3, -4, -5, -6}, "c -1.00 -2.00 -3.00 -4.00 -5.00 -6.00"},
      {SmoothCubicTo{1, 2, 3, 4}, "S 1.00 2.00 3.00 4.00"},
      {SmoothCubicBy{1, 2, 3, 4}, "s 1.00 2.00 3.00 4.00"},
      {QuadraticTo{1, 2, 3, 4}, "Q 1.00 2.00 3.00 4.00"},
      {QuadraticBy{1, 2, 3, 4}, "q 1.00 2.00 3.00 4.00"},
      {SmoothQuadraticTo{7, 8}, "T 7.00 8.00"},
      {SmoothQuadraticBy{7, 8}, "t 7.00 8.00"},
      {ArcTo{1, 2, 30, true, false, 5, 6}, "A 1.00 2.00 30.00 1 0 5.00 6.00"},
      {ArcBy{1, 1, 0, false, false, 0, 16}, "a 1.00 1.00 0.00 0 0 0.00 16.00"},
      {ArcBy{1, 1, 0, false, true, 0, 16}, "a 1.00 1.00 0.00 0 1 0.00 16.00"},
      {ClosePath{}, "Z"},
      // Numbers go through the two-decimal rule, sign of tiny negatives included.
      {LineBy{-1.2246467991473532e-16, 1e20}, "l -0.00 100000000000000000000.00"},
      {MoveTo{0.005, 0.015}, "M 0.01 0.01"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.instruction), c.expected);
}

TEST(PathDataText, JoinsWithSingleSpaces) {
  EXPECT_EQ(render(std::vector<PathInstruction>{}), "");
  EXPECT_EQ(render(std::vector<PathInstruction>{ClosePath{}}), "Z");
  const std::vector<PathInstruction> three{MoveTo{1, 2}, ClosePath{}, HorizontalBy{3}};
  EXPECT_EQ(render(three), "M 1.00 2.00 Z h 3.00");
  EXPECT_EQ(render(std::span<const PathInstruction>(three).subspan(1)), "Z h 3.00");

  // Appending continues a caller's text without a separator of its own.
  std::string out = "d=";
  append_render(out, std::span<const PathInstruction>(three));
  EXPECT_EQ(out, "d=M 1.00 2.00 Z h 3.00");
}

}  // namespace
}  // namespace quillmap::geometry
