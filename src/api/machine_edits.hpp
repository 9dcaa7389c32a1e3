// Changes of a machine made as edits of its text: a sweep or a loop's side taken the other way,
// a straight arrow made an arc and back, and the changes a picture of the machine makes (a state
// moved, added or deleted, the accepting states and the start, a new transition, a label). Each
// gives the fewest edits that make the change and keeps the rest as the author wrote it:
// spacing, member order, members the reader skips and the escapes in names. New values follow
// their neighbours: a new transition is written as the last one is, an array or an object with
// the same spacing, and a new member or item takes the separator already there.
//
// They work on the text's tree (format::read_source_tree) and give no edits where the change
// cannot be made: a cell that is taken, a part that is not there.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <quillmap/vocabulary.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "format/source_tree.hpp"

namespace quillmap {

// The machine's four parts in its tree, in the object form or the array form.
struct MachineTree {
  const format::TreeValue* states = nullptr;
  const format::TreeValue* accept = nullptr;
  const format::TreeValue* start = nullptr;
  const format::TreeValue* transitions = nullptr;
};

std::optional<MachineTree> machine_tree(const format::TreeValue& root);

// Transition `index` of the machine, or null.
const format::TreeValue* transition_node(const MachineTree& machine, std::uint64_t index);

// A transition's type as its text names it, and the value of its member `key` (from, to,
// state, label, sweep, position) in either form: null where it has none.
std::optional<TransitionType> transition_type(const format::TreeValue& node);
const format::TreeValue* transition_field(const format::TreeValue& node, std::string_view key);

// The name a sweep or position value gives ("clockwise", or the key of {"clockwise": null}).
std::optional<std::string_view> choice_name(const format::TreeValue& value);
// The edit that makes a sweep or position value name `name`, in the form it is written in: a
// string stays a string, and of a one-member object only the key changes.
std::optional<TextEdit> choice_edit(const format::TreeValue& value, std::string_view name);

// A straight arrow made an arc of the given sweep, or an arc made a straight arrow; false (and
// no edits) when the transition is not of the type the change starts from.
bool straight_to_arc(std::string_view text, const format::TreeValue& node, std::string_view sweep,
                     std::vector<TextEdit>& edits);
bool arc_to_straight(const format::TreeValue& node, std::vector<TextEdit>& edits);

struct GridCell {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  bool operator==(const GridCell&) const = default;
};

// Row or column -1 of a cell: the row above the grid, or the column left of it.
inline constexpr std::uint64_t kBeforeFirst = std::numeric_limits<std::uint64_t>::max();
// How far past the grid's last row, or a row's last cell, a new cell may lie: a cell farther out
// is taken for a slip and refused, so that no edit writes millions of nulls.
inline constexpr std::uint64_t kFarthestReach = std::uint64_t{1} << 16;

// Moves the state in `from` to the empty cell `to`, growing the grid with nulls when `to` lies
// past its last row or column; the nulls left at the end of `from`'s row go, and so do the empty
// rows left at the grid's end. A row or column of kBeforeFirst in `to` inserts a row above the
// grid or a column left of it, as add_state does, for the state to move into.
std::vector<TextEdit> move_state(std::string_view text, const format::TreeValue& root,
                                 GridCell from, GridCell to);
// Puts a new state named `name` in the empty cell `cell`. A row of kBeforeFirst inserts a row
// above the grid, a column of kBeforeFirst a column left of it (in every row that has cells), so
// that every state moves one down or right and the new one stands in the new row or column. In a
// grid that holds no state, the new state also becomes the start.
std::vector<TextEdit> add_state(std::string_view text, const format::TreeValue& root, GridCell cell,
                                std::string_view name);
// Removes the state in `cell`. When its name stands in no other cell, the name also leaves
// `accept`, every transition that names it goes, and if it was the start the start passes to the
// first state left in grid order. With no state left, `start` becomes "", which names no state:
// the text is still a machine that reads, and draws again once a state is added.
std::vector<TextEdit> delete_state(std::string_view text, const format::TreeValue& root,
                                   GridCell cell);
// Passes the start to the first state in grid order that has another name; none when no state
// has.
std::vector<TextEdit> delete_start(std::string_view text, const format::TreeValue& root);
// Gives the state in `cell` the name `name` in every place its name stands: its cells, `start`,
// `accept` and the ends of transitions. None when `name` is empty, is the name already or is
// another state's.
std::vector<TextEdit> rename_state(std::string_view text, const format::TreeValue& root,
                                   GridCell cell, std::string_view name);
// Adds `name` to `accept`, or takes every mention of it out.
std::vector<TextEdit> toggle_accepting(std::string_view text, const format::TreeValue& root,
                                       std::string_view name);
std::vector<TextEdit> make_start(const format::TreeValue& root, std::string_view name);

struct NewTransition {
  TransitionType type = TransitionType::Straight;
  std::string from;  // or the loop's state
  std::string to;    // unused for a loop
  std::string label;
  std::string side;  // an arc's sweep or a loop's position, by name
};

// Adds the transition after the last one, written as that one is.
std::vector<TextEdit> add_transition(std::string_view text, const format::TreeValue& root,
                                     const NewTransition& transition);
// Takes out transition `index`.
std::vector<TextEdit> delete_transition(const format::TreeValue& root, std::uint64_t index);

enum class TransitionEnd { From, To };

// Moves the end `end` of transition `index` (an arrow or an arc) to the state `name`, or a loop,
// by either end, to that state. None when `name` is no state's, is that end's state already or
// is an arrow's other end (an arrow from a state to itself draws as a stub; a loop draws that).
std::vector<TextEdit> set_end(std::string_view text, const format::TreeValue& root,
                              std::uint64_t index, TransitionEnd end, std::string_view name);
// Takes the sweep of arc `index` the other way, in the form it is written in.
std::vector<TextEdit> flip_arc(const format::TreeValue& root, std::uint64_t index);

// Gives transition `index` the label `label`.
std::vector<TextEdit> set_label(const format::TreeValue& root, std::uint64_t index,
                                std::string_view label);

}  // namespace quillmap
