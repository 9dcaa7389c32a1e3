// The fast path of reading a transition: one pass over an object written the plain way.
#pragma once

#include <array>
#include <string_view>

#include "format/json_reader.hpp"
#include "format/state_machine.hpp"

namespace quillmap::format {

// A transition object written the plain way, as nearly all are: "type" first, then each
// member of its variant once, every value a string of printable ASCII without escapes, the
// whole object on one line within the reader's buffer. Called once the reader has peeked
// at the object's opening brace. Such an object is scanned in one pass, added to the list
// and taken from the reader, and the scan returns true. Anything else gives up before
// anything is taken or added and returns false; the general reading then starts from the
// same byte, so the outcome is always the general reading's.
//
// When `ends` is given, a scan that succeeds points it at the strings naming the transition's
// ends within the scanned bytes: from and to, or the self-loop's state alone (the second then
// left null).
struct PlainEnds {
  std::array<std::string_view, 2> names;
};
bool scan_plain_transition(JsonReader& reader, MachineBuilder& machine, PlainEnds* ends = nullptr);

}  // namespace quillmap::format
