// The one failure of reading a machine: raised by the JSON text layer and by the machine reader
// above it, and handed back to the caller as a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format/source_spans.hpp"

namespace quillmap::format {

// A message and, once it has one, the position where it arose.
struct SpecificationError {
  std::string message;
  std::uint64_t line = 0;  // 0: no position
  std::uint64_t column = 0;
  // The bytes at fault, when the reader knows them; the message and position do not depend
  // on it.
  std::optional<SourceSpan> span;

  // "{message}", or "{message} at line {line} column {column}" when positioned.
  std::string text() const;
};

}  // namespace quillmap::format
