// Reading a document from memory for the reader's tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "support/spelled_machine.hpp"

namespace quillmap::format::testing {

// "ok", or the text form of the error.
inline std::string outcome(std::string_view document) {
  MemorySource source(document);
  const SpecificationResult result = read_specification(source);
  if (const auto* error = std::get_if<SpecificationError>(&result)) return error->text();
  return "ok";
}

// The machine the document reads as, its names written out.
inline Spelled read_machine(std::string_view document) {
  MemorySource source(document);
  SpecificationResult result = read_specification(source);
  if (const auto* error = std::get_if<SpecificationError>(&result)) {
    Spelled failed;
    failed.start = "unexpected error: " + error->text();
    return failed;
  }
  return spell(std::get<StateMachine>(result));
}

// The machine itself, for the parts that take it; an empty machine when the document fails.
inline StateMachine read_state_machine(std::string_view document) {
  MemorySource source(document);
  SpecificationResult result = read_specification(source);
  if (auto* machine = std::get_if<StateMachine>(&result)) return std::move(*machine);
  return StateMachine{};
}

// Serves the document `piece` bytes at a time, so that tokens and transitions are cut wherever
// a buffer can end, as they are in a large file.
class PieceSource final : public ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

 protected:
  bool refill() override {
    if (bytes_.empty()) return false;
    const std::size_t size = std::min(piece_, bytes_.size());
    set_buffer(bytes_.data(), bytes_.data() + size);
    bytes_.remove_prefix(size);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

}  // namespace quillmap::format::testing
