// The WebAssembly module's entry points. The JavaScript package copies a machine's bytes into
// the module's memory, renders them, and takes the document or the failure back out of the one
// result kept here until it releases it.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "diagram/states.hpp"
#include "diagram/svg.hpp"
#include "diagram/transitions.hpp"
#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "format/state_machine.hpp"
#include "run.hpp"

namespace {

using namespace quillmap;

// What a render gave; the JavaScript side knows the same numbers.
enum class Outcome : int { Document = 0, Specification = 1, UnknownState = 2, OutOfMemory = 3 };

// The program's own line for a failed allocation, kept where showing it allocates nothing.
constexpr std::string_view kOutOfMemoryMessage = "Out of memory";

struct Result {
  std::string text;        // the document, or the failure's message without a line feed
  std::string_view shown;  // text, or a message of static storage
  double line = 0;         // 0: the message carries no position
  double column = 0;
};

Result result;

// draw_machine's steps one by one, so that a reader failure keeps its line and column, which
// draw_machine's message carries only as text.
Outcome render(std::string_view bytes) {
  format::MemorySource source(bytes);
  format::SpecificationResult read = format::read_specification(source);
  if (auto* error = std::get_if<format::SpecificationError>(&read)) {
    result.text = "Malformed machine specification: " + error->text();
    result.line = static_cast<double>(error->line);
    result.column = static_cast<double>(error->column);
    return Outcome::Specification;
  }
  // The canvas borrows names and labels from the machine, so the machine outlives it.
  const format::StateMachine machine = std::move(std::get<format::StateMachine>(read));
  diagram::Svg canvas;
  const diagram::PositionTable positions = diagram::lay_out_states(machine, canvas);
  std::optional<std::string> failure = diagram::draw_start_marker(machine.start, positions, canvas);
  if (!failure) failure = diagram::draw_transitions(machine.transitions, positions, canvas);
  if (failure) {
    result.text = std::move(*failure);
    return Outcome::UnknownState;
  }
  result.text = render_document(std::move(canvas));
  return Outcome::Document;
}

}  // namespace

extern "C" {

// Renders `size` bytes at `bytes` into the result and says what it holds.
EMSCRIPTEN_KEEPALIVE int quillmap_render(const char* bytes, std::size_t size) {
  result = Result{};
  try {
    const Outcome outcome = render(std::string_view(bytes, size));
    result.shown = result.text;
    return static_cast<int>(outcome);
  } catch (const std::bad_alloc&) {
    result = Result{};
    result.shown = kOutOfMemoryMessage;
    return static_cast<int>(Outcome::OutOfMemory);
  }
}

EMSCRIPTEN_KEEPALIVE const char* quillmap_result_data() {
  return result.shown.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_result_size() {
  return result.shown.size();
}
EMSCRIPTEN_KEEPALIVE double quillmap_result_line() {
  return result.line;
}
EMSCRIPTEN_KEEPALIVE double quillmap_result_column() {
  return result.column;
}

// Gives the result's memory back, so that nothing of a render outlives it.
EMSCRIPTEN_KEEPALIVE void quillmap_release() {
  result = Result{};
}

// The bytes the module's allocator has handed out and not had back.
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_heap_in_use() {
  return static_cast<std::size_t>(mallinfo().uordblks);
}

}  // extern "C"
