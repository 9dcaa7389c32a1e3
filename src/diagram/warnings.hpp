// What looks wrong in a drawn machine: faults a person sees in the picture, found from the map
// of the drawing rather than from the pixels.
#pragma once

#include <quillmap/quillmap.hpp>
#include <string_view>
#include <vector>

#include "format/state_machine.hpp"

namespace quillmap::diagram {

// The warnings of `machine` as drawn: `map` says where everything is and `d` is the value of the
// document's `d` attribute, into which the map's path runs point. Transition i of the map is
// transition i of the machine.
//
// They come sorted by kind, in the order of WarningKind, then by the indices of the transitions
// they concern and then those of the states, each compared as a list (an empty list first).
std::vector<Warning> find_warnings(const format::StateMachine& machine, const DrawingMap& map,
                                   std::string_view d);

}  // namespace quillmap::diagram
