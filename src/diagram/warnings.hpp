// What looks wrong in a drawn machine: faults a person sees in the picture, found from the map
// of the drawing rather than from the pixels.
#pragma once

#include <array>
#include <cstddef>
#include <quillmap/quillmap.hpp>
#include <string>
#include <vector>

#include "format/state_machine.hpp"

namespace quillmap::diagram {

// The stroke a straight arrow or an arc draws from one state to the other, in the document's
// units: its two end points, or the four control points of its curve.
struct Stroke {
  std::array<MapPoint, 4> points;
  std::size_t count = 0;
};

// What the warnings take from the drawing besides the map.
struct DrawingFacts {
  // For each state, the state its name stands for: the last cell of that name, as in the
  // drawing's table of names.
  std::vector<std::size_t> kept;
  // For each transition, the states its ends stand for (a self-loop's state twice).
  std::vector<std::array<std::size_t, 2>> ends;
  // For each transition, the stroke of a straight arrow or an arc; none for a self-loop.
  std::vector<Stroke> strokes;
};

// The warnings of `machine` as drawn: `map` says where everything is, `facts` which states the
// names stand for and what each arrow and arc strokes. Transition i of the map is transition i
// of the machine.
//
// They come sorted by kind, in the order of WarningKind, then by the indices of the transitions
// they concern and then those of the states, each compared as a list (an empty list first).
std::vector<Warning> find_warnings(const format::StateMachine& machine, const DrawingMap& map,
                                   const DrawingFacts& facts);

// "the arrow from 'a' to 'b'", "the arc from 'a' to 'b'" or "the loop on 'a'", as messages name
// a transition.
std::string described_transition(const MappedTransition& transition);

// The advice the message of a clipped transition, of a through-state warning or of loops on one
// side of a state ends with, naming what cures it whatever else it changes; where a fix is known
// to work, the message names the fix in its place. Empty for the other kinds, whose advice
// stands.
std::string unfixed_advice(const Warning& warning, const DrawingMap& map);

}  // namespace quillmap::diagram
