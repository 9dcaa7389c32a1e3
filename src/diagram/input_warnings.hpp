// What the input writes that the drawing leaves out without a word: accepting states that stand
// in no cell, and members the reader skips. Found from where the reader recorded them rather
// than from the map of the picture.
#pragma once

#include <quillmap/quillmap.hpp>
#include <vector>

#include "format/source_spans.hpp"
#include "format/state_machine.hpp"

namespace quillmap::diagram {

// The unknown-accept and unknown-member warnings of `machine`, read with `spans` recorded.
// Transition i of the machine is transition i of the map.
//
// Each kind's come together, unknown-accept first, as the last kinds of WarningKind: the
// accepting states in the order of `accept`, then the members of the document, then those of
// the transitions by transition, each group in the order of the input.
std::vector<Warning> find_input_warnings(const format::StateMachine& machine,
                                         const format::SourceSpans& spans);

}  // namespace quillmap::diagram
