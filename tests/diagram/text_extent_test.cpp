#include "diagram/text_extent.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace quillmap::diagram {
namespace {

TEST(TextAdvance, CountsWhatABrowserDraws) {
  struct Case {
    std::string_view text;
    bool bold;
    double ems;
  };
  const Case cases[] = {
      {"idle", false, 1.5},  // i .278 d .5 l .278 e .444
      {"done", true, 2.056},  // bold d .556 o .5 n .556 e .444
      {"MW", false, 1.833},
      // White space collapses to one space between drawn characters and is trimmed.
      {"  a \t\n b  ", false, 1.194},
      {"   ", false, 0},
      {"", false, 0},
      // Beyond ASCII: half an em, a whole em for wide East Asian characters, nothing for a
      // combining mark.
      {"\xc3\xa9", false, 0.5},
      {"\xe7\x8a\xb6\xe6\x80\x81", false, 2},
      {"e\xcc\x81", false, 0.444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(text_advance(c.text, c.bold), c.ems, 1e-12);
  }
}

TEST(TextBox, SizesByTheStyleSheetAndTurnsWithTheText) {
  // A state's name at 24 units: 1.5 em wide, 0.66 em above the anchor and 0.46 em below.
  const geometry::Box name = unturned_text_box("idle", State{}, 100, 50);
  EXPECT_NEAR(name.min_x, 82, 1e-9);
  EXPECT_NEAR(name.max_x, 118, 1e-9);
  EXPECT_NEAR(name.min_y, 34.16, 1e-9);
  EXPECT_NEAR(name.max_y, 61.04, 1e-9);

  // A self-loop's label is small (13 units), any other label medium (16 units).
  EXPECT_NEAR(unturned_text_box("idle", SelfArrow{}, 0, 0).max_x, 9.75, 1e-9);
  const geometry::Box label = unturned_text_box("idle", Rotate{0, 0, 0}, 0, 0);
  EXPECT_NEAR(label.max_x, 12, 1e-9);
  EXPECT_NEAR(label.min_y, -10.56, 1e-9);

  // A quarter turn about the anchor lays the box on its side.
  const geometry::Box turned = turned_box(label, 90, 0, 0);
  EXPECT_NEAR(turned.min_x, -7.36, 1e-9);
  EXPECT_NEAR(turned.max_x, 10.56, 1e-9);
  EXPECT_NEAR(turned.min_y, -12, 1e-9);
  EXPECT_NEAR(turned.max_y, 12, 1e-9);
  // An eighth of a turn widens it to hold the turned corners.
  const geometry::Box square = turned_box(geometry::Box{-1, -1, 1, 1}, 45, 0, 0);
  EXPECT_NEAR(square.max_x, 1.4142135623730951, 1e-9);
  EXPECT_NEAR(square.min_y, -1.4142135623730951, 1e-9);

  EXPECT_TRUE(unturned_text_box(" ", State{}, 5, 5).empty());
}

}  // namespace
}  // namespace quillmap::diagram
