#include <new>
#include <quillmap/quillmap.hpp>
#include <utility>

#include "drawing.hpp"
#include "format/byte_source.hpp"

namespace quillmap {

namespace {

// The machine and the canvas live only here, so an allocation that fails has given all of
// them back by the time the failure is made; its message is short enough to be kept inside
// the string itself, so making it allocates nothing.
Result render_from(format::ByteSource& source) noexcept {
  try {
    format::StateMachine machine;
    diagram::Svg canvas;
    if (auto failure = draw_machine(source, machine, canvas)) return std::move(*failure);
    return render_document(std::move(canvas));
  } catch (const std::bad_alloc&) {
    return Failure{FailureKind::OutOfMemory, "Out of memory", std::nullopt, std::nullopt,
                   std::nullopt};
  }
}

}  // namespace

Result render_machine(std::string_view json) noexcept {
  format::MemorySource source(json);
  return render_from(source);
}

Result render_machine_fd(int fd) noexcept {
  format::FileSource source(fd);
  return render_from(source);
}

}  // namespace quillmap
