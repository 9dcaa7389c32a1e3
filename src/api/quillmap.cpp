#include <new>
#include <quillmap/quillmap.hpp>
#include <utility>

#include "api/drawing.hpp"
#include "format/byte_source.hpp"
#include "platform/file_source.hpp"
#include "format/machine_reader.hpp"
#include "format/source_spans.hpp"

namespace quillmap {

namespace {

// The machine and the document live only here, so an allocation that fails has given all of
// them back by the time the failure is made; its message is short enough to be kept inside
// the string itself, so making it allocates nothing.
//
// An unknown state is found by the drawing, which knows names and not where they stand; when
// the input is at hand in `json`, it is read once more, recording, to find the name's span.
Result render_from(format::ByteSource& source, const std::string_view* json,
                   const diagram::System& system) noexcept {
  try {
    format::StateMachine machine;
    std::string document;
    if (auto failure = draw_document(source, machine, document, system)) {
      if (failure->kind == FailureKind::UnknownState && json != nullptr) {
        format::MemorySource again(*json);
        format::SourceSpans spans;
        format::read_specification(again, spans);
        failure->span = unknown_state_span(machine, spans);
      }
      return std::move(*failure);
    }
    return document;
  } catch (const std::bad_alloc&) {
    return Failure{FailureKind::OutOfMemory, "Out of memory", std::nullopt, std::nullopt,
                   std::nullopt};
  }
}

}  // namespace

Result render_machine(std::string_view json) noexcept {
  format::MemorySource source(json);
  return render_from(source, &json, platform_system());
}

Result render_machine_fd(int fd) noexcept {
  return render_machine_fd(fd, platform_system());
}

Result render_machine_fd(int fd, const diagram::System& system) noexcept {
  platform::FileSource source(fd);
  return render_from(source, nullptr, system);
}

}  // namespace quillmap
