#include <new>
#include <quillmap/fd.hpp>
#include <quillmap/quillmap.hpp>
#include <utility>

#include "api/drawing.hpp"
#include "api/editor_spans.hpp"
#include "api/inspecting.hpp"
#include "format/byte_source.hpp"
#include "platform/file_source.hpp"

namespace quillmap {

namespace {

// The machine and the document live only here, so an allocation that fails has given all of
// them back by the time the failure is made; its message is short enough to be kept inside
// the string itself, so making it allocates nothing.
//
// An unknown state is found by the drawing, which knows names and not where they stand; when
// the input is at hand in `json`, it is placed from there.
Result render_from(format::ByteSource& source, const std::string_view* json,
                   const diagram::System& system) noexcept {
  try {
    format::StateMachine machine;
    std::string document;
    if (auto failure = draw_document(source, machine, document, system)) {
      if (json != nullptr) {
        place_unknown_state(*failure, *json);
        count_as_editors(*json, *failure);
      }
      return std::move(*failure);
    }
    return document;
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace

Result render_machine(std::string_view json) noexcept {
  format::MemorySource source(json);
  return render_from(source, &json, platform_system());
}

Result render_machine(std::string_view json, const Options& options) noexcept {
  if (!options.fit) return render_machine(json);
  // Fitting needs the map's extent, which only an inspection gives; its warnings are not wanted.
  InspectionResult inspected = inspect(json, options, Warnings::Left);
  if (auto* drawn = std::get_if<Inspection>(&inspected)) return std::move(drawn->svg);
  return std::move(std::get<Failure>(inspected));
}

Result render_machine_fd(int fd) noexcept {
  return render_machine_fd(fd, platform_system());
}

Result render_machine_fd(int fd, const diagram::System& system) noexcept {
  platform::FileSource source(fd);
  return render_from(source, nullptr, system);
}

}  // namespace quillmap
