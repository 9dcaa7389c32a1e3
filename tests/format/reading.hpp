// Reading a document from memory for the reader's tests.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"

namespace quillmap::format::testing {

// "ok", or the text form of the error.
inline std::string outcome(std::string_view document) {
  MemorySource source(document);
  const SpecificationResult result = read_specification(source);
  if (const auto* error = std::get_if<SpecificationError>(&result)) return error->text();
  return "ok";
}

inline StateMachine read_machine(std::string_view document) {
  MemorySource source(document);
  SpecificationResult result = read_specification(source);
  if (const auto* error = std::get_if<SpecificationError>(&result)) {
    StateMachine failed;
    failed.start = "unexpected error: " + error->text();
    return failed;
  }
  return std::get<StateMachine>(std::move(result));
}

}  // namespace quillmap::format::testing
