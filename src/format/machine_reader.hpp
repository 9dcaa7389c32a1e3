// Reading one StateMachine from its JSON document.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "format/byte_source.hpp"
#include "format/state_machine.hpp"

namespace quillmap::format {

// The reader's one failure: a message and, once it has one, the position where it arose.
struct SpecificationError {
  std::string message;
  std::uint64_t line = 0;  // 0: no position
  std::uint64_t column = 0;

  // "{message}", or "{message} at line {line} column {column}" when positioned.
  std::string text() const;
};

using SpecificationResult = std::variant<StateMachine, SpecificationError>;

// Reads the source to its end: one document (object or four-element array form) followed
// by nothing but whitespace.
SpecificationResult read_specification(ByteSource& source);

}  // namespace quillmap::format
