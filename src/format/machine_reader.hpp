// Reading one StateMachine from its JSON document.
#pragma once

#include <array>
#include <string_view>
#include <variant>

#include "diagram/system.hpp"
#include "format/byte_source.hpp"
#include "format/source_spans.hpp"
#include "format/specification_error.hpp"
#include "format/state_machine.hpp"

namespace quillmap::format {

// The members of a machine written as an object, in the order of its array form.
inline constexpr std::array<std::string_view, 4> kMachineMemberNames = {"states", "accept", "start",
                                                                        "transitions"};

using SpecificationResult = std::variant<StateMachine, SpecificationError>;

// Reads the source to its end: one document (object or four-element array form) followed
// by nothing but whitespace. The names are indexed under keys from `system`.
SpecificationResult read_specification(ByteSource& source, const diagram::System& system = {});
// The same, recording in `spans` where each name, the start and each transition stand.
SpecificationResult read_specification(ByteSource& source, SourceSpans& spans,
                                       const diagram::System& system = {});

}  // namespace quillmap::format
