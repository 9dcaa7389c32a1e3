#include <new>
#include <quillmap/quillmap.hpp>
#include <utility>

#include "diagram/canvas_runs.hpp"
#include "diagram/drawing_map.hpp"
#include "diagram/warnings.hpp"
#include "api/drawing.hpp"
#include "api/fit.hpp"
#include "api/fixes.hpp"
#include "api/inspecting.hpp"
#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "format/source_spans.hpp"

namespace quillmap {

std::string_view warning_kind_name(WarningKind kind) noexcept {
  switch (kind) {
    case WarningKind::NameOverflow:
      return "name-overflow";
    case WarningKind::LabelOverLoop:
      return "label-over-loop";
    case WarningKind::LabelOverlap:
      return "label-overlap";
    case WarningKind::Clipped:
      return "clipped";
    case WarningKind::ThroughState:
      return "through-state";
    case WarningKind::OverlappingTransitions:
      return "overlapping-transitions";
    case WarningKind::DuplicateName:
      return "duplicate-name";
    case WarningKind::Unreachable:
      return "unreachable";
  }
  return "";
}

InspectionResult inspect(std::string_view json, const Options& options,
                         Warnings warnings) noexcept {
  try {
    format::MemorySource source(json);
    format::StateMachine machine;
    diagram::Svg canvas;
    format::SourceSpans spans;
    diagram::DrawingRuns runs;
    // The names of the transitions' ends are placed only for a failure, by reading again.
    spans.record_ends = false;
    if (auto failure = draw_machine(source, machine, canvas, spans, &runs)) {
      place_unknown_state(*failure, json);
      return std::move(*failure);
    }
    Inspection inspection;
    diagram::DrawingFacts facts;
    // Written as render_machine writes it, using the canvas up on the way.
    inspection.svg = diagram::render_mapped(std::move(canvas), machine, runs, spans,
                                            kDocumentScale, kScaleCentre, inspection.map, facts);
    if (warnings != Warnings::Left) {
      inspection.warnings = diagram::find_warnings(machine, inspection.map, facts);
    }
    if (options.fit) fit(inspection);
    if (warnings == Warnings::Fixed) add_fixes(json, options, inspection);
    return inspection;
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

InspectionResult inspect_machine(std::string_view json) noexcept {
  return inspect(json, Options{}, Warnings::Fixed);
}

InspectionResult inspect_machine(std::string_view json, const Options& options) noexcept {
  return inspect(json, options, Warnings::Fixed);
}

}  // namespace quillmap
