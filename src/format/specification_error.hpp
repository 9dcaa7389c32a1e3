// The one failure of reading a machine: raised by the JSON text layer and by the machine reader
// above it, and handed back to the caller as a value.
#pragma once

#include <cstdint>
#include <string>

namespace quillmap::format {

// A message and, once it has one, the position where it arose.
struct SpecificationError {
  std::string message;
  std::uint64_t line = 0;  // 0: no position
  std::uint64_t column = 0;

  // "{message}", or "{message} at line {line} column {column}" when positioned.
  std::string text() const;
};

}  // namespace quillmap::format
