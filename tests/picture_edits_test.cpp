// The edits a picture makes of a machine's text: each gives exactly the expected text, keeps it a
// machine that draws, and gives nothing where the change cannot be made. A new arc or loop takes
// the side that brings no new warning, whichever form the transitions already there are written
// in. More exact texts of the picture's edits are held in web/test/playground_edits.test.mjs,
// through the package.
#include "api/picture_edits.hpp"

#include <gtest/gtest.h>

#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/text_edits.hpp"
#include "support/examples.hpp"

namespace quillmap {
namespace {

using K = PictureEdit::Kind;

using test::kWorker;
using test::read_example;

// The text with each `from` (which must be there) replaced, first occurrence, in turn.
std::string changed(std::string_view text,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> swaps) {
  // The swaps run in the order given, each searching the text the earlier ones have left, so an
  // earlier replacement can hide or create a match for a later one. Only the first match is taken:
  // in kShared the swap of the "state" member changes the loop's and leaves the same member of the
  // last arrow as it was.
  std::string out(text);
  for (const auto& [from, to] : swaps) {
    const std::size_t at = out.find(from);
    // A swap that finds nothing would leave an expected text that tests less than it seems to, so
    // it is reported. ADD_FAILURE does not return, which lets it stand in a function that gives a
    // value, where a fatal assertion could not. The swap is then skipped, because replace at npos
    // would throw.
    if (at == std::string::npos) {
      ADD_FAILURE() << "not in the text: " << from;
      continue;
    }
    // An empty replacement cuts the text out, which is how the deletion cases below build what
    // they expect.
    out.replace(at, from.size(), to);
  }
  return out;
}

// Both calls must get the same json, since the edits are worked out for that text. An edit that
// cannot be made shows up here as a result equal to the input.
std::string edited(std::string_view json, const PictureEdit& edit, Options options = {}) {
  return apply_edits(json, picture_edits(json, options, edit));
}

// render_machine gives a string when the machine was drawn and a Failure otherwise, so holding the
// string is the whole check. What the drawing looks like is not looked at.
bool renders(std::string_view json) {
  return std::holds_alternative<std::string>(render_machine(json));
}

// For edits aimed at a grid cell, row first. The name is the new name for a rename and the added
// state's name for AddState; a deletion leaves it empty.
PictureEdit at(K kind, GridCell cell, std::string name = {}) {
  PictureEdit edit;
  edit.kind = kind;
  edit.cell = cell;
  edit.name = std::move(name);
  return edit;
}

// For edits aimed at a transition by its place in the list, counted from 0: in kWorker index 3 is
// the last of four. The name and the end matter to SetEnd, where the name is the state the end
// should go to; without an end given it is the start of the arrow that moves.
PictureEdit on(K kind, std::uint64_t index, std::string name = {},
               TransitionEnd end = TransitionEnd::From) {
  PictureEdit edit;
  edit.kind = kind;
  edit.index = index;
  edit.name = std::move(name);
  edit.end = end;
  return edit;
}

// True asks for an arc and false for a straight arrow. Asking for the shape a transition already
// has must leave the text alone.
PictureEdit shape(std::uint64_t index, bool arc) {
  PictureEdit edit = on(K::SetShape, index);
  edit.arc = arc;
  return edit;
}

// Stands in a cell for the row above the first or the column left of the first. Either coordinate
// can hold it, or both, which means the corner.
constexpr std::uint64_t kBefore = kBeforeFirst;

// The cell holds where the state is now and `to` where it should go. Both are positions in the
// grid before the edit, even when the move itself adds a row or a column.
PictureEdit moved(GridCell from, GridCell to) {
  PictureEdit edit = at(K::MoveState, from);
  edit.to = to;
  return edit;
}

// A name written with an escape, which a move must keep as written.
constexpr std::string_view kEscaped =
    R"({"states": [["a"], ["\u0062"], ["c"]], "accept": [], "start": "a", "transitions": []})";

// A name in two cells, accepted and the start, an end of an arrow, a loop and an arrow that also
// carries a "state" member it does not read, which a rename must leave alone.
constexpr std::string_view kShared =
    R"({"states": [["a", "b", "a"]], "accept": ["a"], "start": "a", "transitions": [)"
    R"(["straight", "a", "b", ""], {"type": "self-arc", "state": "a", "label": "", )"
    R"("position": "top"}, {"type": "straight", "from": "b", "to": "a", "label": "", "state": "a"}]})";

TEST(PictureEdits, EachEditGivesExactlyTheTextExpectedAndTheMachineStillDraws) {
  // The expected text is an owned string because `changed` returns a temporary, which a view would
  // outlive. The json is only a view, so whatever it points at has to live until the loop below is
  // done.
  struct Case {
    std::string_view name;
    std::string_view json;
    PictureEdit edit;
    std::string expected;
  };
  // The only transition is in the array form with its sweep written as an object. A flip has to
  // change the key inside that object and keep the object, and a change to a straight arrow has to
  // drop the whole fifth element. It is declared before the table, whose views point into it.
  const std::string arcs =
      R"([[["a", "b"]], [], "a", [["arc", "a", "b", "x", {"clockwise": null}]]])";
  // Cases named "no ..." expect their input back unchanged. For a new row and column, take the
  // corner case: "new" lands at row 0, column 0, "idle" goes from (0, 0) to (1, 1) and "done" from
  // (1, 1) to (2, 2), with nulls filling the gaps on the left. A row emptied by a move stays as []
  // while rows follow it, so that "c" in kEscaped keeps its row, but goes when it was the last
  // one.
  const Case cases[] = {
      {"a transition in the middle goes with the separator after it", kWorker,
       on(K::DeleteTransition, 1),
       changed(kWorker, {{R"(    {"type": "arc", "from": "busy", "to": "idle", "label": "stop", )"
                          R"("sweep": "clockwise"},)"
                          "\n",
                          ""}})},
      {"the last transition goes with the separator before it", kWorker, on(K::DeleteTransition, 3),
       changed(kWorker, {{",\n    {\"from\": \"busy\", \"to\": \"done\", \"label\": \"finish\", "
                          "\"type\": \"straight\"}",
                          ""}})},
      {"the only transition leaves an empty list", arcs, on(K::DeleteTransition, 0),
       R"([[["a", "b"]], [], "a", []])"},
      {"no transition that is not there", kWorker, on(K::DeleteTransition, 4),
       std::string(kWorker)},

      {"the start passes to the next state in grid order", kWorker, on(K::DeleteStart, 0),
       changed(kWorker, {{R"("start": "idle")", R"("start": "busy")"}})},
      {"a lone state keeps the start", R"([[["s"]], [], "s", []])", on(K::DeleteStart, 0),
       R"([[["s"]], [], "s", []])"},

      {"a rename reaches every cell, start, accept and end, and escapes the name", kShared,
       at(K::RenameState, {0, 2}, "q\"\\"),
       changed(kShared, {{R"([["a", "b", "a"]])", R"([["q\"\\", "b", "q\"\\"]])"},
                         {R"(["a"])", R"(["q\"\\"])"},
                         {R"("start": "a")", R"("start": "q\"\\")"},
                         {R"(["straight", "a")", R"(["straight", "q\"\\")"},
                         {R"("state": "a")", R"("state": "q\"\\")"},
                         {R"("to": "a")", R"("to": "q\"\\")"}})},
      {"no rename to another state's name", kWorker, at(K::RenameState, {0, 0}, "busy"),
       std::string(kWorker)},
      {"no rename to an empty name", kWorker, at(K::RenameState, {0, 0}, ""), std::string(kWorker)},
      {"no rename to a name that is not UTF-8 (a lone surrogate)", kWorker,
       at(K::RenameState, {0, 0}, "\xed\xa0\x80"), std::string(kWorker)},
      {"no rename of an empty cell", kWorker, at(K::RenameState, {0, 1}, "x"),
       std::string(kWorker)},

      {"an arrow's start moved", kWorker, on(K::SetEnd, 0, "done"),
       changed(kWorker, {{R"("from": "idle", "to": "busy")", R"("from": "done", "to": "busy")"}})},
      {"an arc's end moved", kWorker, on(K::SetEnd, 1, "done", TransitionEnd::To),
       changed(kWorker,
               {{R"("to": "idle", "label": "stop")", R"("to": "done", "label": "stop")"}})},
      {"a loop moved by its end", kWorker, on(K::SetEnd, 2, "idle", TransitionEnd::To),
       changed(kWorker, {{R"("state": "busy")", R"("state": "idle")"}})},
      {"no end onto the arrow's other end", kWorker, on(K::SetEnd, 0, "idle", TransitionEnd::To),
       std::string(kWorker)},
      {"no end onto a name that is no state", kWorker, on(K::SetEnd, 0, "nowhere"),
       std::string(kWorker)},

      {"an arc flipped", kWorker, on(K::FlipArc, 1),
       changed(kWorker, {{R"("sweep": "clockwise")", R"("sweep": "anti-clockwise")"}})},
      {"an arc written as an object flipped by its key", arcs, on(K::FlipArc, 0),
       R"([[["a", "b"]], [], "a", [["arc", "a", "b", "x", {"anti-clockwise": null}]]])"},
      {"no flip of a straight arrow", kWorker, on(K::FlipArc, 0), std::string(kWorker)},

      // Clockwise would bow out of the top of the picture.
      {"an arrow along the top row made an arc bows into the picture",
       R"([[["a", "b"], ["c"]], [], "a", [["straight", "a", "b", "x"], ["straight", "a", "c", ""]]])",
       shape(0, true),
       R"([[["a", "b"], ["c"]], [], "a", [["arc", "a", "b", "x", "anti-clockwise"], )"
       R"(["straight", "a", "c", ""]]])"},
      {"an arrow of an object made an arc gains a sweep member", kWorker, shape(3, true),
       changed(kWorker, {{R"("label": "finish", "type": "straight"})",
                          R"("label": "finish", "type": "arc", "sweep": "clockwise"})"}})},
      {"an arc in the array form made straight", arcs, shape(0, false),
       R"([[["a", "b"]], [], "a", [["straight", "a", "b", "x"]]])"},
      {"no change to the shape it has", kWorker, shape(1, true), std::string(kWorker)},
      {"no shape for a loop", kWorker, shape(2, false), std::string(kWorker)},

      {"a row above moves every state down", kWorker, at(K::AddState, {kBefore, 0}, "new"),
       changed(kWorker, {{R"([["idle")", R"([["new"], ["idle")"}})},
      {"a row above, out in its third column", kWorker, at(K::AddState, {kBefore, 2}, "new"),
       changed(kWorker, {{R"([["idle")", R"([[null, null, "new"], ["idle")"}})},
      {"a column to the left moves every state right", kWorker,
       at(K::AddState, {1, kBefore}, "new"),
       changed(kWorker, {{R"([["idle", null, "busy"], [null, "done"]])",
                          R"([[null, "idle", null, "busy"], ["new", null, "done"]])"}})},
      {"both, in the corner", kWorker, at(K::AddState, {kBefore, kBefore}, "new"),
       changed(kWorker, {{R"([["idle", null, "busy"], [null, "done"]])",
                          R"([["new"], [null, "idle", null, "busy"], [null, null, "done"]])"}})},
      {"a column to the left of a row past the end", kWorker, at(K::AddState, {2, kBefore}, "new"),
       changed(kWorker, {{R"([["idle", null, "busy"], [null, "done"]])",
                          R"([[null, "idle", null, "busy"], [null, null, "done"], ["new"]])"}})},
      {"a row above a grid written a row a line", "[[\n  [\"a\"],\n  [\"b\"]\n], [], \"a\", []]",
       at(K::AddState, {kBefore, 0}, "n"),
       "[[\n  [\"n\"],\n  [\"a\"],\n  [\"b\"]\n], [], \"a\", []]"},
      {"no cell far past the grid", kWorker, at(K::AddState, {std::uint64_t{1} << 20, 0}, "new"),
       std::string(kWorker)},
      {"a move to a row above empties the old cell as the rows move down", kWorker,
       moved({0, 2}, {kBefore, 0}),
       changed(kWorker, {{R"([["idle", null, "busy"])", R"([["busy"], ["idle"])"}})},
      {"a move to a column left keeps the name as written", kEscaped, moved({1, 0}, {0, kBefore}),
       R"({"states": [["\u0062", "a"], [], [null, "c"]], "accept": [], "start": "a", )"
       R"("transitions": []})"},
      {"a move of a row's last state to the corner", kWorker, moved({1, 1}, {kBefore, kBefore}),
       changed(kWorker, {{R"([["idle", null, "busy"], [null, "done"]])",
                          R"([["done"], [null, "idle", null, "busy"]])"}})},
      {"a lone state moved above stays where it is", R"([[["s"]], [], "s", []])",
       moved({0, 0}, {kBefore, 0}), R"([[["s"]], [], "s", []])"},
      {"no move far past the grid", kWorker, moved({0, 0}, {kBefore, std::uint64_t{1} << 20}),
       std::string(kWorker)},
  };
  // Each case starts from its own json, so no case depends on another and their order is free.
  for (const Case& c : cases) {
    const std::string text = edited(c.json, c.edit);
    EXPECT_EQ(text, c.expected) << c.name;
    // This holds for refused edits too, so a json put in the table must itself be a machine that
    // draws.
    EXPECT_TRUE(renders(text)) << c.name;
  }
}

TEST(PictureEdits, FromOneStateToNoneAndBack) {
  // The one state is in the grid, in the accept list, the start and on a loop, so deleting it has
  // to clean up all four places at once.
  const std::string one = R"({"states": [["solo"]], "accept": ["solo"], "start": "solo", )"
                          R"("transitions": [["self-arc", "solo", "x", "top"]]})";
  // With no state left the start names none: the text reads, but draws nothing until a state is
  // added, which becomes the start.
  const std::string none = edited(one, at(K::DeleteState, {0, 0}));
  EXPECT_EQ(none, R"({"states": [], "accept": [], "start": "", "transitions": []})");
  const Result failed = render_machine(none);
  // Fatal, because std::get on the next line would throw if the text had been drawn after all.
  ASSERT_TRUE(std::holds_alternative<Failure>(failed));
  EXPECT_EQ(std::get<Failure>(failed).message, "Unknown start state ''");
  // Each cell is tried on the same empty grid: a plain one, the corner, and a row above with a
  // column further in. With no rows there is nothing to be above or left of, yet the state must
  // still be placed and become the start.
  for (const GridCell cell : {GridCell{0, 0}, GridCell{kBefore, kBefore}, GridCell{kBefore, 1}}) {
    const std::string back = edited(none, at(K::AddState, cell, "s"));
    EXPECT_TRUE(renders(back)) << back;
    // Drawing alone does not show what was written, so the start member is looked for in the text,
    // in the spacing it had.
    EXPECT_NE(back.find(R"("start": "s")"), std::string::npos) << back;
  }
  // The start of a grid that still has a state is not taken by a new one.
  EXPECT_EQ(edited(one, at(K::AddState, {0, 1}, "t")),
            changed(one, {{R"([["solo"]])", R"([["solo", "t"]])"}}));
}

TEST(PictureEdits, TransitionsAddedToAnEmptyListGoOneALine) {
  const std::string_view empty =
      "{\n  \"states\": [[\"a\", \"b\"]],\n  \"accept\": [],\n"
      "  \"start\": \"a\",\n  \"transitions\": []\n}\n";
  // One edit object serves all three additions and is changed between them. Its arc member is left
  // at its default, and the expected texts show that this gives straight arrows.
  PictureEdit add;
  add.kind = K::AddTransition;
  add.name.assign(1, 'a');
  add.to_name.assign(1, 'b');
  add.label.assign(1, 'x');
  const std::string first = edited(empty, add);
  add.name.assign(1, 'b');
  add.to_name.assign(1, 'a');
  // The second arrow is added to the result of the first, so the comparison covers both opening up
  // an empty list and appending to one already spread over lines.
  const std::string second = edited(first, add);
  EXPECT_EQ(second,
            changed(empty, {{R"("transitions": [])",
                             "\"transitions\": [\n"
                             R"(    {"type": "straight", "from": "a", "to": "b", "label": "x"},)"
                             "\n"
                             R"(    {"type": "straight", "from": "b", "to": "a", "label": "x"})"
                             "\n  ]"}}));
  // Tabs are kept. (A text on one line keeps its first transition on that line: the last case
  // of the test below.)
  const std::string_view tabbed =
      "{\n\t\"states\": [[\"a\", \"b\"]], \"accept\": [], \"start\": \"a\",\n\t\"transitions\": "
      "[]\n}";
  // `add` still holds the second arrow here, which is why the expected text goes from "b" to "a".
  EXPECT_EQ(edited(tabbed, add),
            changed(tabbed, {{"[]\n}",
                              "[\n\t\t{\"type\": \"straight\", \"from\": \"b\", \"to\": \"a\", "
                              "\"label\": \"x\"}\n\t]\n}"}}));
}

// Every edit of every part of the examples leaves a machine that draws, and deleting their states
// one by one leaves, once they are all gone, a machine that draws again when one is added.
TEST(PictureEdits, EveryEditOfEveryPartKeepsAMachineThatDraws) {
  for (const char* file : {"worker.json", "divisible_by_3.json", "traffic_light.json",
                           "turnstile.json", "vending_machine.json"}) {
    std::string json = read_example(file);
    if (json.empty()) continue;  // a Windows build under Wine may not reach the source tree
    SCOPED_TRACE(file);
    const InspectionResult result = inspect_machine(json);
    ASSERT_TRUE(std::holds_alternative<Inspection>(result));
    // A reference into `result`, which must therefore stay alive for the rest of the loop body. It
    // describes the example as read and does not follow the changes made to `json` further down.
    const DrawingMap& map = std::get<Inspection>(result).map;
    std::vector<PictureEdit> edits = {
        on(K::DeleteStart, 0), at(K::AddState, {kBefore, kBefore}, "new"),
        at(K::AddState, {kBefore, 1}, "new"), at(K::AddState, {1, kBefore}, "new")};
    for (const MappedState& state : map.states) {
      // The quotes in the new name need escaping in the JSON; written raw they would end the
      // string early and the text would no longer draw.
      edits.push_back(at(K::RenameState, {state.row, state.column}, "fresh \"name\""));
      edits.push_back(at(K::DeleteState, {state.row, state.column}));
      for (const GridCell to : {GridCell{kBefore, state.column}, GridCell{state.row, kBefore},
                                GridCell{kBefore, kBefore}}) {
        edits.push_back(moved({state.row, state.column}, to));
      }
    }
    for (const MappedTransition& transition : map.transitions) {
      // Both kinds are tried on every transition whatever its shape. A flip that does not apply,
      // such as that of a straight arrow, must still hand back a text that draws.
      for (const K kind : {K::DeleteTransition, K::FlipArc})
        edits.push_back(on(kind, transition.index));
      for (const bool arc : {false, true}) edits.push_back(shape(transition.index, arc));
      // Every state is offered to both ends, including the one already there and the one at the
      // other end, so refused changes are covered along with those that are made.
      for (const MappedState& state : map.states) {
        for (const TransitionEnd end : {TransitionEnd::From, TransitionEnd::To}) {
          edits.push_back(on(K::SetEnd, transition.index, state.name, end));
        }
      }
    }
    // Each edit is applied to the untouched example, not on top of the one before, so a failure
    // points to a single edit. The message gives the kind as its number, then the name and the
    // whole text.
    for (const PictureEdit& edit : edits) {
      const std::string text = edited(json, edit);
      EXPECT_TRUE(renders(text)) << static_cast<int>(edit.kind) << " " << edit.name << "\n" << text;
    }
    // Here the deletions do add up, from the last mapped state to the first. The cells come from
    // the inspection made at the start, so this relies on a deletion leaving the remaining states
    // where they were.
    for (std::size_t left = map.states.size(); left > 0; --left) {
      const MappedState& last = map.states[left - 1];
      json = edited(json, at(K::DeleteState, {last.row, last.column}));
      // `left` counts the states before this deletion. With three states it runs 3, 2, 1, leaving
      // 2, 1 and 0 of them, so the text must draw after the first two deletions and fail to after
      // the third.
      EXPECT_EQ(renders(json), left > 1) << json;
    }
    EXPECT_TRUE(renders(edited(json, at(K::AddState, {kBefore, kBefore}, "again")))) << json;
  }
}

// Giving the same state as both ends asks for a loop, with `arc` false. The label "n" tells the
// new transition from those in the inputs, which are labelled "x", "y" or not at all.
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
  // The side is tried in a fixed order, clockwise before anti-clockwise and top before bottom, and
  // the tails show when the first gives way. In the case of two equal arcs, "u" and "v" fill the
  // rows above and below, so it is the arc already there and not the picture's edge that decides.
  // The new entry follows the form of the list: an array beside arrays, an object in an empty
  // list.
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
    // Only the end of the text is compared, which is enough to see the side and the form chosen,
    // since a new transition goes last in the list.
    EXPECT_TRUE(text.ends_with(c.tail)) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace quillmap
