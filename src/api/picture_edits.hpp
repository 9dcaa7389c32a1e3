// The edits a picture of a machine makes of its text, for the playground and any other editor:
// a state moved, added, renamed or deleted, the accepting states and the start, a transition
// added, deleted, given another end, label, sweep or shape, each the fewest edits that make it
// (machine_edits.hpp). A new arc or loop, and an arrow made an arc, take the sweep or side that
// brings no warning the machine did not have, where one does: clockwise, or anti-clockwise; on
// top, or at the bottom.
#pragma once

#include <cstdint>
#include <quillmap/vocabulary.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "api/machine_edits.hpp"

namespace quillmap {

struct PictureEdit {
  enum class Kind {
    MoveState,         // the state in `cell` to the empty cell `to`, which may be in a new row
                       // above or column to the left, as for AddState
    AddState,          // `name` in the empty cell `cell`; a row or column of kBeforeFirst (-1)
                       // inserts a row above or a column to the left for it
    DeleteState,       // the state in `cell`
    ToggleAccepting,   // `name` into `accept`, or out of it
    MakeStart,         // `name`
    AddTransition,     // from `name` to `to_name` labelled `label`: a loop when they are one,
                       // else an arc when `arc` is set, else a straight arrow
    SetLabel,          // of transition `index`
    DeleteTransition,  // transition `index`
    DeleteStart,       // the start passes to the first other state in grid order
    RenameState,       // the state in `cell` to `name`, with every mention of it
    SetEnd,            // `end` of transition `index` (either, for a loop) to the state `name`
    FlipArc,           // the sweep of arc `index`
    SetShape,          // transition `index` made an arc when `arc` is set, else straight
    // The file's tests: `name` is the list ("accepted" or "rejected"), `label` the word and
    // `index` its place in the list; SetTest moves the word to the list `to_name`.
    AddTest,
    RemoveTest,
    SetTest,
  };
  Kind kind = Kind::MoveState;
  GridCell cell;
  GridCell to;
  std::string name;
  std::string to_name;
  std::string label;
  bool arc = false;
  std::uint64_t index = 0;
  TransitionEnd end = TransitionEnd::From;
};

// The edits, in increasing order; none when the text is not a machine or the change cannot be
// made (a cell that is taken, a part that is not there, a name or label that is not UTF-8).
// `options` are those the machine is drawn with, which the choice of a new transition's side is
// made for.
std::vector<TextEdit> picture_edits(std::string_view json, const Options& options,
                                    const PictureEdit& edit);

}  // namespace quillmap
