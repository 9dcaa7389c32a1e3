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

// Moves the state in `from` to the empty cell `to`, growing the grid with nulls when `to` lies
// past its last row or column; the nulls left at the end of `from`'s row go, and so do the empty
// rows left at the grid's end.
std::vector<TextEdit> move_state(std::string_view text, const format::TreeValue& root,
                                 GridCell from, GridCell to);
// Puts a new state named `name` in the empty cell `cell`.
std::vector<TextEdit> add_state(std::string_view text, const format::TreeValue& root, GridCell cell,
                                std::string_view name);
// Removes the state in `cell`. When its name stands in no other cell, the name also leaves
// `accept`, every transition that names it goes, and if it was the start the start passes to the
// first state left in grid order (with none left, `start` stays).
std::vector<TextEdit> delete_state(std::string_view text, const format::TreeValue& root,
                                   GridCell cell);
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
// Gives transition `index` the label `label`.
std::vector<TextEdit> set_label(const format::TreeValue& root, std::uint64_t index,
                                std::string_view label);

}  // namespace quillmap
