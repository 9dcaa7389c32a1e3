// The fixes a warning carries: the exact text each makes, in every form a transition may be
// written in; that each fix offered on the docs' machines and on a few thousand generated ones
// cures its warning and brings no other; and that fixing a machine as quillmap-check --fix
// does leaves no warning with a fix.
#include "api/fixes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <quillmap/quillmap.hpp>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "api/fix_run.hpp"
#include "api/inspecting.hpp"
#include "api/text_edits.hpp"

namespace quillmap {
namespace {

// Reads a file named relative to the source tree, so the tests don't depend on the directory they
// are started in. Binary mode keeps every byte as it is on disk, since the fixes are compared with
// the text byte for byte. A file that can't be opened gives an empty string.
std::string file_text(const std::string& relative) {
  std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Inspects a machine the test expects to be accepted. A refusal is recorded as a failure together
// with the machine's text, and an empty inspection is returned so that the caller can carry on:
// the ASSERT macros need a function that returns void and can't be used here.
Inspection inspected(std::string_view json) {
  InspectionResult result = inspect_machine(json);
  if (const Failure* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << failure->message << "\n" << json;
    return {};
  }
  return std::get<Inspection>(std::move(result));
}

// Lists warnings with the titles of their fixes beneath them, for use in failure messages.
std::string listed(const std::vector<Warning>& warnings) {
  std::string all;
  for (const Warning& w : warnings) {
    all += std::string(warning_kind_name(w.kind)) + ": " + w.message + "\n";
    for (const Fix& fix : w.fixes) all += "  fix: " + fix.title + "\n";
  }
  return all;
}

// A machine of the given rows of states, the first state its start, and transitions.
std::string machine(std::string_view rows, std::string_view transitions) {
  // Takes the first quoted name, quotes included, as the start state. For [["idle", null, "busy"],
  // ...] the quotes are at 2 and 7, so the length is 7 - 2 + 1 = 6 and the result is "idle" with
  // both its quotes, ready to be put into the JSON. Leading nulls are passed over. The rows must
  // hold at least one name, and that first name must have no escaped quote in it.
  const std::size_t quote = rows.find('"');
  const std::string start(rows.substr(quote, rows.find('"', quote + 1) - quote + 1));
  return "{\"states\": " + std::string(rows) + ", \"accept\": [], \"start\": " + start +
         ",\n \"transitions\": [\n" + std::string(transitions) + "\n]}";
}

// Two rows: an arc from busy to idle bows over the top row anti-clockwise, and clockwise into
// the row below.
constexpr std::string_view kTwoRows = R"([["idle", null, "busy"], [null, "done"]])";

// A machine and what is expected of the first warning of `kind` in it; other warnings may stand
// beside that one. The name and the titles are views, so give them string literals: a string built
// on the spot would be gone before the test reads it.
struct Case {
  std::string_view name;
  WarningKind kind;
  std::string text;
  std::vector<std::string_view> titles;  // every fix, the best first
  std::string fixed;                     // the text the first one makes
};

// Each entry pairs a text with its fixed form, spelled out in full rather than made by the code
// under test. Spaces, line breaks and the order of members count, because a fix has to leave
// everything it doesn't change as the author wrote it.
std::vector<Case> cases() {
  using enum WarningKind;
  // A straight arrow from 'a' to 'c' runs through 'b'. The second row, which 'd' brings into
  // being, gives an arc from left to right with an anti-clockwise sweep room to bow downwards.
  const std::string row_abc = R"([["a", "b", "c"], [null, "d"]])";
  return {
      {"an arc cut off at the top takes the other sweep",
       Clipped,
       machine(
           kTwoRows,
           R"(  {"type": "arc", "from": "busy", "to": "idle", "label": "x", "sweep": "anti-clockwise"})"),
       {"Take the other sweep", "Draw it as a straight arrow"},
       machine(
           kTwoRows,
           R"(  {"type": "arc", "from": "busy", "to": "idle", "label": "x", "sweep": "clockwise"})")},
      {"a sweep written as a one-member object keeps its braces and value",
       Clipped,
       machine(
           kTwoRows,
           R"(  {"sweep": {"anti-clockwise" : null}, "type": "arc", "from": "busy", "to": "idle", "label": "x"})"),
       {"Take the other sweep", "Draw it as a straight arrow"},
       machine(
           kTwoRows,
           R"(  {"sweep": {"clockwise" : null}, "type": "arc", "from": "busy", "to": "idle", "label": "x"})")},
      {"an arc in the array form",
       Clipped,
       machine(kTwoRows, R"(  ["arc", "idle", "busy", "x", "clockwise"])"),
       {"Take the other sweep", "Draw it as a straight arrow"},
       machine(kTwoRows, R"(  ["arc", "idle", "busy", "x", "anti-clockwise"])")},
      // On one row each sweep is cut off on its own side.
      {"an arc on one row is drawn straight, its sweep member taken out",
       Clipped,
       machine(
           R"([["a", null, "b"]])",
           R"(  {"type": "arc", "from": "a", "sweep": "anti-clockwise", "to": "b", "label": "x"})"),
       {"Draw it as a straight arrow"},
       machine(R"([["a", null, "b"]])",
               R"(  {"type": "straight", "from": "a", "to": "b", "label": "x"})")},
      {"an arc on one row in the array form loses its last element",
       Clipped,
       machine(R"([["a", "b"]])", R"(  ["arc", "b", "a", "x", "anti-clockwise"])"),
       {"Draw it as a straight arrow"},
       machine(R"([["a", "b"]])", R"(  ["straight", "b", "a", "x"])")},
      {"a straight arrow through a state becomes an arc, its sweep added after the last member",
       ThroughState,
       machine(row_abc, R"(  {"type": "straight", "from": "a", "to": "c", "label": ""})"),
       {"Draw it as an arc"},
       machine(
           row_abc,
           R"(  {"type": "arc", "from": "a", "to": "c", "label": "", "sweep": "anti-clockwise"})")},
      {"one member to a line, the type last and no space before values, stays so",
       ThroughState,
       machine(row_abc,
               "  {\n    \"from\":\"a\",\n    \"to\":\"c\",\n    \"label\":\"x\",\n    "
               "\"type\":\"straight\"\n  }"),
       {"Draw it as an arc"},
       machine(row_abc,
               "  {\n    \"from\":\"a\",\n    \"to\":\"c\",\n    \"label\":\"x\",\n    "
               "\"type\":\"arc\",\n    \"sweep\":\"anti-clockwise\"\n  }")},
      {"a sweep the straight arrow skipped is the one rewritten",
       ThroughState,
       machine(
           row_abc,
           R"(  {"type": "straight", "sweep": 7, "from": "a", "to": "c", "label": "x", "$comment": "kept"})"),
       {"Draw it as an arc"},
       machine(
           row_abc,
           R"(  {"type": "arc", "sweep": "anti-clockwise", "from": "a", "to": "c", "label": "x", "$comment": "kept"})")},
      {"a straight arrow in the array form gains its sweep with the separator it has",
       ThroughState,
       machine(row_abc, R"(  [ "straight" ,"a" ,"c" ,"x" ])"),
       {"Draw it as an arc"},
       machine(row_abc, R"(  [ "arc" ,"a" ,"c" ,"x" ,"anti-clockwise" ])")},
      {"on one row neither arc would do: the state in the way moves off it",
       ThroughState,
       file_text("docs/warnings/through-state.json"),
       {"Move 'b' down", "Move 'b' down and left", "Move 'b' down and right"},
       [] {
         // The expected text is made from the docs file, so the rest of that file may change
         // freely. The row itself must stay spelled exactly as searched for: if find returns npos,
         // replace throws std::out_of_range.
         std::string text = file_text("docs/warnings/through-state.json");
         // 15 is the length of the old row, brackets included. The null keeps 'c' in its column,
         // and the null that opens the new row puts 'b' straight below its old cell.
         text.replace(text.find(R"(["a", "b", "c"])"), 15, R"(["a", null, "c"], [null, "b"])");
         return text;
       }()},
      {"an arrow and its reverse with room on both sides both become arcs",
       OverlappingTransitions,
       machine(R"([[null, "up"], ["locked", "open"], [null, "down"]])",
               "  {\"type\": \"straight\", \"from\": \"locked\", \"to\": \"open\", \"label\": "
               "\"coin\"},\n"
               "  [\"straight\", \"open\", \"locked\", \"push\"]"),
       {"Draw both as arcs", "Draw the arrow from 'open' to 'locked' as an arc",
        "Draw the arrow from 'locked' to 'open' as an arc"},
       machine(R"([[null, "up"], ["locked", "open"], [null, "down"]])",
               "  {\"type\": \"arc\", \"from\": \"locked\", \"to\": \"open\", \"label\": \"coin\", "
               "\"sweep\": \"clockwise\"},\n"
               "  [\"arc\", \"open\", \"locked\", \"push\", \"clockwise\"]")},
      {"of an arc and the arc back on one curve, the later takes the other sweep",
       OverlappingTransitions,
       "[[[\"u\"], [\"a\", \"b\"], [\"v\"]], [], \"a\", [\n  [\"arc\", \"a\", \"b\", \"x\", "
       "\"clockwise\"],\n"
       "  [\"arc\", \"b\", \"a\", \"y\", \"anti-clockwise\"]\n]]",
       {"Take the other sweep for the arc from 'b' to 'a'",
        "Draw the arc from 'b' to 'a' as a straight arrow",
        "Take the other sweep for the arc from 'a' to 'b'"},
       "[[[\"u\"], [\"a\", \"b\"], [\"v\"]], [], \"a\", [\n  [\"arc\", \"a\", \"b\", \"x\", "
       "\"clockwise\"],\n"
       "  [\"arc\", \"b\", \"a\", \"y\", \"clockwise\"]\n]]"},
      {"two loops on one side: the later moves to the other, its position's form kept",
       OverlappingTransitions,
       machine(R"([["a"]])",
               "  {\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"x\", \"position\": "
               "\"bottom\"},\n"
               "  {\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"y\", \"position\": "
               "{\"bottom\": {}}}"),
       {"Put the loop labelled 'y' at the top", "Put the loop labelled 'x' at the top"},
       machine(R"([["a"]])",
               "  {\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"x\", \"position\": "
               "\"bottom\"},\n"
               "  {\"type\": \"self-arc\", \"state\": \"a\", \"label\": \"y\", \"position\": "
               "{\"top\": {}}}")},
      {"a label that covers the states beside it: a state moves along its row to give it room",
       LabelOverlap,
       file_text("docs/warnings/label-overlap.json"),
       {"Move 'paid' right", "Move 'paid' down and right"},
       [] {
         std::string text = file_text("docs/warnings/label-overlap.json");
         // 16 is the length of the old row. The null takes the cell of 'paid' and pushes it from
         // column 1 to column 2, which leaves an empty cell between the two states for the label.
         text.replace(text.find(R"(["idle", "paid"])"), 16, R"(["idle", null, "paid"])");
         return text;
       }()},
  };
}

// Checks all the titles, in order, but the resulting text of the first fix alone; what the other
// fixes do to a machine is put to the test by EveryFixOfferedCuresItsWarningAndBringsNoOther.
TEST(Fixes, EachGivesThisTextExactly) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Inspection inspection = inspected(c.text);
    const auto warning = std::find_if(inspection.warnings.begin(), inspection.warnings.end(),
                                      [&](const Warning& w) { return w.kind == c.kind; });
    // Must be an ASSERT, as the iterator is dereferenced below. It ends the whole test, so the
    // cases after the failing one are not run.
    ASSERT_NE(warning, inspection.warnings.end()) << listed(inspection.warnings);
    std::vector<std::string_view> titles;
    for (const Fix& fix : warning->fixes) titles.push_back(fix.title);
    EXPECT_EQ(titles, c.titles) << listed(inspection.warnings);
    // The comparison of titles doesn't stop the test when it fails, so a warning that has
    // unexpectedly lost its fixes still gets here, and fixes[0] would then read past the end of an
    // empty vector.
    if (warning->fixes.empty()) continue;
    EXPECT_EQ(apply_edits(c.text, warning->fixes[0].edits), c.fixed);
    for (const Fix& fix : warning->fixes) {
      // The edits of a fix must come in the order of the text and must not overlap. Two edits may
      // touch: one that ends at 10 may be followed by one that begins at 10, but not by one that
      // begins at 9. A fix with a single edit has nothing to compare.
      for (std::size_t i = 1; i < fix.edits.size(); ++i) {
        EXPECT_LE(fix.edits[i - 1].end, fix.edits[i].begin) << fix.title;
      }
    }
  }
}

// The warning must still be raised, only without a fix. Checking for the warning first keeps a
// machine that has stopped raising it from passing as one that has no fix.
TEST(Fixes, NoneWhereNothingButTheAuthorsWordsCures) {
  using enum WarningKind;
  const std::vector<std::tuple<std::string_view, WarningKind, std::string>> none = {
      {"a name too wide", NameOverflow, file_text("docs/warnings/name-overflow.json")},
      {"a long loop label", LabelOverLoop, file_text("docs/warnings/label-over-loop.json")},
      {"a name in two cells", DuplicateName, file_text("docs/warnings/duplicate-name.json")},
      {"a state nothing leads to", Unreachable, file_text("docs/warnings/unreachable.json")},
      // Both arcs would be cut off, one at the top and one at the bottom, and no other row has
      // room for a state to move to.
      {"an arrow and its reverse on one row", OverlappingTransitions,
       file_text("docs/warnings/overlapping-transitions.json")},
      {"the same arrow twice", OverlappingTransitions,
       machine(R"([["a", "b"]])", R"(["straight", "a", "b", "x"], ["straight", "a", "b", "y"])")},
  };
  for (const auto& [name, kind, text] : none) {
    const Inspection inspection = inspected(text);
    const auto warning = std::find_if(inspection.warnings.begin(), inspection.warnings.end(),
                                      [&](const Warning& w) { return w.kind == kind; });
    ASSERT_NE(warning, inspection.warnings.end()) << name;
    EXPECT_TRUE(warning->fixes.empty()) << name << "\n" << listed(inspection.warnings);
  }
}

// ---- Every fix offered works ----

// What a warning is about, for telling the warnings of two texts apart: its kind, its
// transitions and the names of its states.
using About = std::tuple<WarningKind, std::vector<std::uint64_t>, std::vector<std::string>>;

// Makes warnings comparable across a fix. Positions in map.states hold for one inspection only,
// since moving a state can change them, so they are turned into names; `map` must therefore come
// from the same inspection as `warning`. Transitions keep their numbers, as the fixes rewrite them
// where they stand. Both lists are sorted, so that the order in which a warning names its parts
// makes no difference and had() can use std::includes.
About about(const Warning& warning, const DrawingMap& map) {
  std::vector<std::string> names;
  for (const std::uint64_t s : warning.states) names.push_back(map.states[s].name);
  std::sort(names.begin(), names.end());
  std::vector<std::uint64_t> transitions = warning.transitions;
  std::sort(transitions.begin(), transitions.end());
  return {warning.kind, transitions, names};
}

// Whether `after` is one of `before`, or, for transitions drawn together (on one path, or with
// their labels over one another), about part of what one of `before` of its kind was about.
bool had(const About& after, const std::vector<About>& before) {
  // An exact match is enough for a warning of any kind. What follows is the looser rule for the
  // two kinds that can cover a group of transitions.
  if (std::find(before.begin(), before.end(), after) != before.end()) return true;
  const WarningKind kind = std::get<0>(after);
  if (kind != WarningKind::OverlappingTransitions && kind != WarningKind::LabelOverlap) {
    return false;
  }
  // If an overlap of transitions 0, 1 and 2 was there before, one of 0 and 1 afterwards is what
  // remains of it and is accepted, while one of 0 and 3 is new. Transitions and names must both
  // lie within the same earlier warning; finding them spread over two earlier warnings is not
  // enough.
  return std::any_of(before.begin(), before.end(), [&](const About& b) {
    // std::includes needs both ranges sorted, which about() sees to.
    const auto within = [](const auto& part, const auto& whole) {
      return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
    };
    return std::get<0>(b) == std::get<0>(after) && within(std::get<1>(after), std::get<1>(b)) &&
           within(std::get<2>(after), std::get<2>(b));
  });
}

// Small machines of every form: a grid of up to three rows, transitions of each type written as
// objects (their members in any order) or arrays, sweeps and positions as names or one-member
// objects, and labels long and short.
std::string generated(std::mt19937_64& random) {
  // Gives a number from 0 to n - 1; n must not be 0. The numbers mt19937_64 yields are fixed by
  // the C++ standard, while those of the standard distributions are left to each library, so a
  // plain remainder picks the same on all of them.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::size_t rows = 1 + pick(3);
  std::vector<std::string> names;
  std::string states = "[";
  for (std::size_t r = 0; r < rows; ++r) {
    states += r > 0 ? ", [" : "[";
    const std::size_t columns = 1 + pick(4);
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) states += ", ";
      // One cell in four is left empty. Rows differ in length too, from one to four cells, so the
      // grids are often ragged.
      if (pick(4) == 0) {
        states += "null";
      } else {
        // Names are numbered by the states made so far, not by cell, so they are distinct and the
        // first is s0, wherever it lies.
        names.push_back("s" + std::to_string(names.size()));
        states += '"' + names.back() + '"';
      }
    }
    states += "]";
  }
  states += "]";
  // Every cell may have come out null. One state is then put in, because the start state is
  // names[0] and name() would otherwise take a remainder by zero.
  if (names.empty()) {
    names.push_back("s0");
    states = R"([["s0"]])";
  }
  constexpr std::string_view kLabels[] = {"", "x", "go", "coin in", "coin inserted and counted"};
  // Both ends of an arrow are picked independently, so they may turn out to be the same state.
  const auto name = [&] { return '"' + names[pick(names.size())] + '"'; };
  // Picks one of the two words evenly, then writes it in one case out of three as an object with a
  // single member, such as {"top": null}, and otherwise as a plain string.
  const auto choice = [&](std::string_view a, std::string_view b) {
    const std::string chosen(pick(2) == 0 ? a : b);
    return pick(3) == 0 ? "{\"" + chosen + "\": null}" : '"' + chosen + '"';
  };
  std::string transitions;
  const std::size_t count = 1 + pick(5);
  for (std::size_t t = 0; t < count; ++t) {
    if (t > 0) transitions += ",\n";
    const std::string label = '"' + std::string(kLabels[pick(std::size(kLabels))]) + '"';
    // The members are listed in the order the array form needs, since that form drops their keys
    // and tells the values apart by position alone.
    std::vector<std::pair<std::string, std::string>> members;
    switch (pick(3)) {
      case 0:
        members = {{"type", "\"straight\""}, {"from", name()}, {"to", name()}, {"label", label}};
        break;
      case 1:
        members = {{"type", "\"arc\""},
                   {"from", name()},
                   {"to", name()},
                   {"label", label},
                   {"sweep", choice("clockwise", "anti-clockwise")}};
        break;
      default:
        members = {{"type", "\"self-arc\""},
                   {"state", name()},
                   {"label", label},
                   {"position", choice("top", "bottom")}};
    }
    if (pick(2) == 0) {
      transitions += "  [";
      for (std::size_t m = 0; m < members.size(); ++m) {
        transitions += (m > 0 ? ", " : "") + members[m].second;
      }
      transitions += "]";
    } else {
      // Only objects may be shuffled, as their members carry their keys. How std::shuffle uses the
      // generator is left to the library, so one seed may give different machines with different
      // standard libraries.
      std::shuffle(members.begin(), members.end(), random);
      transitions += "  {";
      for (std::size_t m = 0; m < members.size(); ++m) {
        transitions += (m > 0 ? ", \"" : "\"") + members[m].first + "\": " + members[m].second;
      }
      transitions += "}";
    }
  }
  return "{\"states\": " + states + ", \"accept\": [], \"start\": \"" + names[0] +
         "\",\n \"transitions\": [\n" + transitions + "\n]}";
}

// Collects the eight machines of the docs and then generated ones up to 2008 in all, which makes
// 2000 generated. A generated text that is refused or has no warning is dropped and another is
// drawn, so the number of attempts is open.
std::vector<std::string> made_with_warnings() {
  std::vector<std::string> machines;
  for (const std::string_view kind :
       {"clipped", "duplicate-name", "label-over-loop", "label-overlap", "name-overflow",
        "overlapping-transitions", "through-state", "unreachable"}) {
    machines.push_back(file_text("docs/warnings/" + std::string(kind) + ".json"));
  }
  // The seed is fixed, so a failure comes back on the next run of the same build.
  std::mt19937_64 random(20240611);
  while (machines.size() < 2008) {
    std::string text = generated(random);
    const InspectionResult result = inspect_machine(text);
    const auto* inspection = std::get_if<Inspection>(&result);
    if (inspection != nullptr && !inspection->warnings.empty()) machines.push_back(std::move(text));
  }
  return machines;
}

// The list is made on the first call and then shared, since the two tests that walk it would
// otherwise each have to draw and inspect thousands of machines. It is const, so neither test can
// alter what the other sees.
const std::vector<std::string>& machines_with_warnings() {
  static const std::vector<std::string> machines = made_with_warnings();
  return machines;
}

// Tries every fix by itself on the original text and inspects the result. Comparing through
// about() matters here, as a fix that moves a state may renumber the states of warnings it has
// nothing to do with.
TEST(Fixes, EveryFixOfferedCuresItsWarningAndBringsNoOther) {
  std::size_t fixes = 0;
  for (const std::string& text : machines_with_warnings()) {
    const Inspection before = inspected(text);
    std::vector<About> was;
    for (const Warning& w : before.warnings) was.push_back(about(w, before.map));
    for (const Warning& warning : before.warnings) {
      // No advice sends the author to an empty row or column: they widen nothing.
      EXPECT_EQ(warning.message.find("empty row"), std::string::npos) << warning.message;
      EXPECT_EQ(warning.message.find("empty column"), std::string::npos) << warning.message;
      for (const Fix& fix : warning.fixes) {
        ++fixes;
        // Starts from `text` each time, never from an earlier result: the edits hold positions in
        // the text that was inspected.
        const std::string fixed = apply_edits(text, fix.edits);
        const Inspection after = inspected(fixed);
        const About cured = about(warning, before.map);
        for (const Warning& w : after.warnings) {
          const About now = about(w, after.map);
          // Cured means that no warning about exactly the same things is left. If a fix takes one
          // of three overlapping arrows away, the warning about the other two differs from the old
          // one, so it passes here, and had() accepts it as a remainder.
          EXPECT_NE(now, cured) << fix.title << " leaves " << w.message << "\n" << text;
          EXPECT_TRUE(had(now, was)) << fix.title << " brings " << w.message << "\n" << text;
        }
      }
    }
  }
  // Most kinds have fixes, and the machines show many of them.
  EXPECT_GT(fixes, 1000u);
}

// Runs the whole fixing loop rather than single fixes: the end state must be one in which no
// remaining warning offers anything more to do.
TEST(Fixes, FixingAMachineLeavesNoWarningWithAFix) {
  std::size_t made = 0;
  for (const std::string& text : machines_with_warnings()) {
    const auto run = fix_machine(text, Options{});
    ASSERT_TRUE(std::holds_alternative<FixRun>(run)) << text;
    const FixRun& fixed = std::get<FixRun>(run);
    made += fixed.applied.size();
    // The inspection handed back must belong to the final text, not to a step before it, so its
    // drawing has to equal a fresh rendering of that text.
    EXPECT_EQ(fixed.inspection.svg, std::get<std::string>(render_machine(fixed.text)));
    // Holds in both directions: a run that lists no applied fix returns the text unchanged, and
    // one that lists some has changed it.
    EXPECT_EQ(fixed.applied.empty(), fixed.text == text);
    for (const Warning& w : fixed.inspection.warnings) {
      // The message is only evaluated when the check fails, that is when there is a fix, so
      // fixes[0] exists whenever it is read.
      EXPECT_TRUE(w.fixes.empty()) << w.message << " still has " << w.fixes[0].title << "\n"
                                   << text << "\n->\n"
                                   << fixed.text;
    }
  }
  EXPECT_GT(made, 500u);
}

// Everything of a map but where its parts lie in the document and the input, every number by its
// bits.
std::string drawn_parts(const DrawingMap& map) {
  std::string out;
  const auto number = [&](double value) {
    // std::to_string on a double keeps six decimals and would hide small differences. The bit
    // pattern shows a change in the last place, and tells 0.0 from -0.0.
    out += std::to_string(std::bit_cast<std::uint64_t>(value));
    out += ' ';
  };
  const auto box = [&](const MapBox& b) {
    for (const double value : {b.min_x, b.min_y, b.max_x, b.max_y}) number(value);
  };
  for (const MappedState& s : map.states) {
    out += s.name + " " + std::to_string(s.row) + "," + std::to_string(s.column) + " ";
    for (const double value : {s.centre.x, s.centre.y, s.radius}) number(value);
    out += std::to_string(s.accepting) + std::to_string(s.start) + " " +
           std::to_string(s.texts.first) + "+" + std::to_string(s.texts.count) + "\n";
  }
  for (const MappedTransition& t : map.transitions) {
    out += std::to_string(t.index) + " " + std::to_string(static_cast<int>(t.type)) + " " +
           t.label + " " + std::to_string(t.texts.first) + "+" + std::to_string(t.texts.count);
    // An arrow has two ends and a loop has one state; the different marks, > and @, keep the two
    // apart in the text.
    if (const auto* ends = std::get_if<ArrowEnds>(&t.ends))
      out += " " + ends->from + ">" + ends->to;
    if (const auto* loop = std::get_if<LoopState>(&t.ends)) out += " @" + loop->state;
    box(t.extent);
    out += "\n";
  }
  out += map.start.state + "\n";
  for (const MappedText& text : map.texts) {
    out += std::to_string(text.index) + " ";
    for (const double value : {text.anchor.x, text.anchor.y, text.rotation}) number(value);
    box(text.box);
    out += "\n";
  }
  for (const double value :
       {map.view_box.x, map.view_box.y, map.view_box.width, map.view_box.height, map.grid.origin.x,
        map.grid.origin.y, map.grid.pitch, map.grid.radius}) {
    number(value);
  }
  box(map.extent);
  return out;
}

// Keeps the order of the warnings, so comparing two of these lists also compares how many there
// are and how they are sorted.
std::vector<WarningIdentity> identities(const Inspection& inspection) {
  std::vector<WarningIdentity> out;
  for (const Warning& w : inspection.warnings) out.push_back(identity_of(w, inspection.map));
  return out;
}

// The inspection that verifies a fix writes no document, and must see what the inspection handed
// out sees: each warning (in order) and each part of the map where it is drawn.
TEST(Fixes, AreVerifiedByTheWarningsOfTheWholeInspection) {
  std::vector<std::string> texts{file_text("examples/turnstile.json")};
  for (const Case& c : cases()) texts.push_back(c.text);
  // A grid whose arcs are cut off at the top and the bottom, straight arrows through states and
  // loops that widen the view on both sides.
  std::string rows = "[";
  std::string transitions;
  // Four rows of five states. Each state has a transition to the one two columns on, wrapping
  // round at the end of the row: s00 goes to s02 and s03 to s00. Where row plus column is a
  // multiple of three the transition is straight, so s00 to s02 runs through s01; elsewhere it is
  // an arc, clockwise from odd columns and anti-clockwise from even ones.
  for (int r = 0; r < 4; ++r) {
    rows += r > 0 ? ", [" : "[";
    for (int c = 0; c < 5; ++c) {
      const std::string name = "\"s" + std::to_string(r) + std::to_string(c) + "\"";
      rows += (c > 0 ? ", " : "") + name;
      const std::string next = "\"s" + std::to_string(r) + std::to_string((c + 2) % 5) + "\"";
      transitions += std::string(transitions.empty() ? "" : ",\n") + "  [\"" +
                     ((r + c) % 3 == 0 ? "straight" : "arc") + "\", " + name + ", " + next +
                     ", \"ab\"" +
                     ((r + c) % 3 == 0 ? ""
                      : c % 2          ? ", \"clockwise\""
                                       : ", \"anti-clockwise\"") +
                     "]";
      // Loops sit on the outer columns only, where a long label reaches past the grid. The leading
      // comma needs no check, as the transition of the same state has just been added.
      if (c == 0 || c == 4) {
        transitions += ",\n  [\"self-arc\", " + name + ", \"a long label\", \"" +
                       (r % 2 ? "top" : "bottom") + "\"]";
      }
    }
    rows += "]";
  }
  texts.push_back(machine(rows + "]", transitions));
  for (const std::string& text : texts) {
    for (const bool fit : {false, true}) {
      SCOPED_TRACE(text + (fit ? " with fit" : ""));
      const InspectionResult whole = inspect(text, Options{.fit = fit}, Warnings::Fixed);
      const InspectionResult measured = inspect(text, Options{.fit = fit}, Warnings::Measured);
      ASSERT_TRUE(std::holds_alternative<Inspection>(whole));
      ASSERT_TRUE(std::holds_alternative<Inspection>(measured));
      const Inspection& a = std::get<Inspection>(whole);
      const Inspection& b = std::get<Inspection>(measured);
      // An empty document shows that the measured inspection really skipped the writing; otherwise
      // the comparisons below would set two full inspections side by side.
      EXPECT_TRUE(b.svg.empty());
      EXPECT_EQ(identities(a), identities(b));
      // Fit widens the document's view, which the measured inspection has not written.
      if (!fit) {
        EXPECT_EQ(drawn_parts(a.map), drawn_parts(b.map));
      }
    }
  }
}

// Verifying a candidate means inspecting the whole text again, so trying them all would cost the
// number of warnings times the size of the text. The test holds the number of warnings that get a
// fix to the budget worked out from that size.
TEST(Fixes, ALargeMachineVerifiesOnlyAFewCandidates) {
  // Three hundred arcs cut off at the top of a grid of some 40 kB: each would cost an
  // inspection of the whole to verify.
  std::string row = "[";
  std::string transitions;
  for (int i = 0; i < 600; ++i) {
    row += (i > 0 ? ", \"s" : "\"s") + std::to_string(i) + "\"";
    // Joins each odd state to the one on its left: s1 to s0, s3 to s2 and so on, 300 arcs from 600
    // states. Going leftwards anti-clockwise, each bows over the top row and is cut off.
    if (i % 2 == 1) {
      transitions += std::string(transitions.empty() ? "" : ",\n") + "  [\"arc\", \"s" +
                     std::to_string(i) + "\", \"s" + std::to_string(i - 1) +
                     "\", \"x\", \"anti-clockwise\"]";
    }
  }
  row += "]";
  // The second row, with the single state 't', gives the other sweep a row to bow into, as in
  // kTwoRows, so there is a fix to be found.
  const std::string text = machine("[" + row + ", [\"t\"]]", transitions);
  const Inspection inspection = inspected(text);
  std::size_t clipped = 0;
  std::size_t fixed = 0;
  for (const Warning& w : inspection.warnings) {
    clipped += w.kind == WarningKind::Clipped;
    fixed += !w.fixes.empty();
  }
  EXPECT_EQ(clipped, 300u);
  // The budget shrinks as the text grows, but not below kLeastVerified, so even a very large
  // machine gets some candidates tried. The division drops the remainder.
  const std::size_t budget = std::max(kLeastVerified, kVerifiedBytes / text.size());
  // The lower bound makes sure that the budget limits the fixes without doing away with them.
  EXPECT_GE(fixed, 1u);
  EXPECT_LE(fixed, budget);
}

}  // namespace
}  // namespace quillmap
