// The WebAssembly module's entry points. The JavaScript package copies a machine's bytes into
// the module's memory, renders them, and takes the document or the failure back out of the one
// result kept here until it releases it.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace {

// What a render gave; the JavaScript side knows the same numbers.
enum class Outcome : int { Document = 0, Specification = 1, UnknownState = 2, OutOfMemory = 3 };

quillmap::Result result;

// The document, or the failure's message without a line feed.
const std::string& result_text() {
  if (const auto* failure = std::get_if<quillmap::Failure>(&result)) return failure->message;
  return std::get<std::string>(result);
}

}  // namespace

extern "C" {

// Renders `size` bytes at `bytes` into the result and says what it holds.
EMSCRIPTEN_KEEPALIVE int quillmap_render(const char* bytes, std::size_t size) {
  result = std::string();
  result = quillmap::render_machine(std::string_view(bytes, size));
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  if (failure == nullptr) return static_cast<int>(Outcome::Document);
  switch (failure->kind) {
    case quillmap::FailureKind::Specification:
      return static_cast<int>(Outcome::Specification);
    case quillmap::FailureKind::UnknownState:
      return static_cast<int>(Outcome::UnknownState);
    case quillmap::FailureKind::OutOfMemory:
      break;
  }
  return static_cast<int>(Outcome::OutOfMemory);
}

EMSCRIPTEN_KEEPALIVE const char* quillmap_result_data() {
  return result_text().data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_result_size() {
  return result_text().size();
}
// The reader's place, 0 when the message carries none (a line is never 0).
EMSCRIPTEN_KEEPALIVE double quillmap_result_line() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  return failure != nullptr && failure->line ? static_cast<double>(*failure->line) : 0;
}
EMSCRIPTEN_KEEPALIVE double quillmap_result_column() {
  const auto* failure = std::get_if<quillmap::Failure>(&result);
  return failure != nullptr && failure->column ? static_cast<double>(*failure->column) : 0;
}

// Gives the result's memory back, so that nothing of a render outlives it.
EMSCRIPTEN_KEEPALIVE void quillmap_release() {
  result = std::string();
}

// The bytes the module's allocator has handed out and not had back.
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_heap_in_use() {
  return static_cast<std::size_t>(mallinfo().uordblks);
}

}  // extern "C"
