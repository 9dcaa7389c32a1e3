// Warnings about the input's own words that the picture leaves out: accepting names in no cell
// and members the reader skips, through the library face, each at the bytes to change.
#include "diagram/input_warnings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <quillmap/quillmap.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmap::diagram {
namespace {

struct Expected {
  WarningKind kind;
  std::vector<std::uint64_t> transitions;
  std::string_view at;  // the input's bytes the span covers
  std::string_view message;
};

struct Case {
  std::string_view name;
  std::string json;  // or the file of the machine
  std::vector<Expected> warnings;
};

std::string machine_text(const Case& c) {
  if (c.json.starts_with('{') || c.json.starts_with('[')) return c.json;
  std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/" + c.json, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Case> cases() {
  using enum WarningKind;
  return {
      {"an accepting name in no cell",
       "docs/warnings/unknown-accept.json",
       {{UnknownAccept,
         {},
         "\"finished\"",
         "the accepting state 'finished' is in no cell: add it to the grid, or remove it from "
         "\"accept\""}}},
      {"a straight arrow's sweep",
       "docs/warnings/unknown-member.json",
       {{UnknownMember,
         {0},
         "\"sweep\"",
         "the member \"sweep\" is not one quillmap reads in a straight arrow: use \"type\": "
         "\"arc\", or remove it"}}},
      // A repeat is one name, warned of once at its first string; a name that some cell holds,
      // even an earlier cell of a repeated name or the empty name, is none. Control characters
      // are written out; the span keeps the escapes as written.
      {"names repeated, escaped and empty",
       R"({"states": [["a", "b", ""], ["a"]], "start": "a", "transitions": [],
           "accept": ["done", "a", "d\u0007", "", "done", "b", "d\u0007"]})",
       {{UnknownAccept,
         {},
         R"("done")",
         "the accepting state 'done' is in no cell: add it to the grid, or remove it from "
         "\"accept\""},
        {UnknownAccept,
         {},
         R"("d\u0007")",
         "the accepting state 'd\\u{7}' is in no cell: add it to the grid, or remove it from "
         "\"accept\""}}},
      // The document's members come first, then each transition's in order; array forms have
      // no members to skip, yet count among the transitions.
      {"members of the document and of transitions in both forms",
       R"({"$schema": "quillmap.schema.json", "$comment": "", "tests": {"accept": ["ab"]},
           "states": [["a", "b"]], "accept": [], "start": "a",
           "transitions": [["straight", "a", "b", "x"],
                           {"type": "self-arc", "state": "b", "label": "", "position": "top",
                            "positon": "bottom", "colour": "red"},
                           ["self-arc", "a", "", "bottom"],
                           {"type": "arc", "from": "a", "to": "b", "label": "", "sweep": "clockwise",
                            "Type": "arc", "position": "top"}],
           "stats": 2, "author": "me", "tests": []})",
       {{UnknownMember,
         {},
         R"("stats")",
         "the member \"stats\" is not one quillmap reads: did you mean \"states\"?"},
        {UnknownMember,
         {},
         R"("author")",
         "the member \"author\" is not one quillmap reads: remove it"},
        {UnknownMember,
         {1},
         R"("positon")",
         "the member \"positon\" is not one quillmap reads in a loop: did you mean \"position\"?"},
        {UnknownMember,
         {1},
         R"("colour")",
         "the member \"colour\" is not one quillmap reads in a loop: remove it"},
        {UnknownMember,
         {3},
         R"("Type")",
         "the member \"Type\" is not one quillmap reads in an arc: did you mean \"type\"?"},
        {UnknownMember,
         {3},
         R"("position")",
         "the member \"position\" is not one quillmap reads in an arc: remove it"}}},
      // A key is read as its characters: escapes that spell a member are that member, and
      // the message writes a key's control characters and quotes out.
      {"escaped keys",
       R"({"st\u0061rt": "a", "states": [["a"]], "accept": [], "transitions": [],
           "a\"b\n": 1})",
       {{UnknownMember,
         {},
         R"("a\"b\n")",
         R"(the member "a\"b\n" is not one quillmap reads: remove it)"}}},
      // The document as an array has no members, nor its accepting names' repeats.
      {"the document as an array",
       R"([[["a"]], ["z", "z"], "a", [{"type": "self-arc", "state": "a", "label": "",
           "position": "top", "sweep": "clockwise"}]])",
       {{UnknownAccept, {}, R"("z")", ""},
        {UnknownMember,
         {0},
         R"("sweep")",
         "the member \"sweep\" is not one quillmap reads in a loop: remove it"}}},
  };
}

TEST(InputWarnings, EachMachineGivesWhatItWrites) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string json = machine_text(c);
    InspectionResult result = inspect_machine(json);
    ASSERT_TRUE(std::holds_alternative<Inspection>(result));
    const std::vector<Warning>& every = std::get<Inspection>(result).warnings;
    // The kinds of the picture that a case shows as well come before these.
    EXPECT_TRUE(std::is_sorted(every.begin(), every.end(),
                               [](const Warning& a, const Warning& b) { return a.kind < b.kind; }));
    std::vector<Warning> warnings;
    std::copy_if(every.begin(), every.end(), std::back_inserter(warnings),
                 [](const Warning& w) { return w.kind >= WarningKind::UnknownAccept; });
    ASSERT_EQ(warnings.size(), c.warnings.size()) << [&] {
      std::string all;
      for (const Warning& w : warnings)
        all += std::string(warning_kind_name(w.kind)) + ": " + w.message + "\n";
      return all;
    }();
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      const Warning& warning = warnings[i];
      const Expected& expected = c.warnings[i];
      EXPECT_EQ(warning_kind_name(warning.kind), warning_kind_name(expected.kind)) << i;
      EXPECT_TRUE(warning.states.empty()) << i;
      EXPECT_EQ(warning.transitions, expected.transitions) << i;
      if (!expected.message.empty()) {
        EXPECT_EQ(warning.message, expected.message) << i;
      }
      if (expected.at.empty()) continue;
      ASSERT_TRUE(warning.span.has_value()) << i;
      EXPECT_EQ(std::string_view(json).substr(warning.span->begin,
                                              warning.span->end - warning.span->begin),
                expected.at)
          << i;
    }
  }
}

// The span's line and column are the reader's, counted to the key's opening quote.
TEST(InputWarnings, PlaceTheKeyByLineAndColumn) {
  InspectionResult result = inspect_machine(
      "{\"states\": [[\"\xc3\xa9\"]], \"accept\": [],\n"
      "  \"start\": \"\xc3\xa9\", \"transitions\": [], \"statse\": 1}");
  ASSERT_TRUE(std::holds_alternative<Inspection>(result));
  const std::vector<Warning>& warnings = std::get<Inspection>(result).warnings;
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_TRUE(warnings[0].span.has_value());
  EXPECT_EQ(warnings[0].span->line, 2u);
  EXPECT_EQ(warnings[0].span->column, 36u);  // as an editor counts: "é" is one column
  EXPECT_EQ(warnings[0].message,
            "the member \"statse\" is not one quillmap reads: did you mean \"states\"?");
}

}  // namespace
}  // namespace quillmap::diagram
