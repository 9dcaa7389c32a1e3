// A new arc or loop drawn in a picture takes the side that brings no new warning, whichever form
// the transitions already there are written in. The exact texts of the picture's other edits
// are held in web/test/playground_edits.test.mjs, through the package.
#include "api/picture_edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api/text_edits.hpp"

namespace quillmap {
namespace {

std::string added(std::string_view json, std::string from, std::string to, bool arc,
                  Options options = {}) {
  PictureEdit edit;
  edit.kind = PictureEdit::Kind::AddTransition;
  edit.name = std::move(from);
  edit.to_name = std::move(to);
  edit.label.assign(1, 'n');
  edit.arc = arc;
  return apply_edits(json, picture_edits(json, options, edit));
}

TEST(PictureEdits, ANewArcOrLoopTakesTheSideThatBringsNoNewWarning) {
  struct Case {
    std::string_view name;
    std::string_view json;
    std::string from;
    std::string to;
    bool arc;
    std::string_view tail;  // what the text ends with afterwards
  };
  const Case cases[] = {
      // Clockwise would bow out of the top of the picture.
      {"an arc along the top row",
       R"([[["a", "b"], ["c"]], [], "a", [["straight", "a", "c", ""]]])", "a", "b", true,
       R"(["arc", "a", "b", "n", "anti-clockwise"]]])"},
      {"an arc along the bottom row",
       R"([[["c"], ["a", "b"]], [], "c", [["straight", "c", "a", ""]]])", "a", "b", true,
       R"(["arc", "a", "b", "n", "clockwise"]]])"},
      {"a loop beside one on top written as an object",
       R"([[["a"]], [], "a", [["self-arc", "a", "x", {"top": null}]]])", "a", "a", false,
       R"(["self-arc", "a", "n", "bottom"]]])"},
      {"an arc beside the same arc written as an object",
       R"([[["u"], ["a", "b"], ["v"]], [], "a", [["arc", "a", "b", "x", {"clockwise": {}}]]])", "a",
       "b", true, R"(["arc", "a", "b", "n", "anti-clockwise"]]])"},
      // Where every side brings one, the first is kept.
      {"a third loop",
       R"([[["a"]], [], "a", [["self-arc", "a", "x", "top"], ["self-arc", "a", "y", "bottom"]]])",
       "a", "a", false, R"(["self-arc", "a", "n", "top"]]])"},
      {"a straight arrow stays straight", R"([[["a", "b"]], [], "a", []])", "a", "b", false,
       R"([{"type": "straight", "from": "a", "to": "b", "label": "n"}]])"},
  };
  for (const Case& c : cases) {
    const std::string text = added(c.json, c.from, c.to, c.arc);
    EXPECT_TRUE(text.ends_with(c.tail)) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace quillmap
