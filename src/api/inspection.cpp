#include <iterator>
#include <new>
#include <quillmap/quillmap.hpp>
#include <utility>
#include <vector>

#include "api/drawing.hpp"
#include "api/editor_spans.hpp"
#include "api/fit.hpp"
#include "api/fixes.hpp"
#include "api/inspecting.hpp"
#include "diagram/canvas_ranges.hpp"
#include "diagram/drawing_map.hpp"
#include "diagram/input_warnings.hpp"
#include "diagram/warnings.hpp"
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
    case WarningKind::UnknownAccept:
      return "unknown-accept";
    case WarningKind::UnknownMember:
      return "unknown-member";
  }
  return "";
}

InspectionResult inspect(std::string_view json, const Options& options,
                         Warnings warnings) noexcept {
  try {
    format::MemorySource source(json);
    format::StateMachine machine;
    diagram::Svg canvas(platform_system());
    format::SourceSpans spans;
    diagram::DrawingRanges ranges;
    // The names of the transitions' ends are placed only for a failure, by reading again.
    spans.record_ends = false;
    if (auto failure = draw_machine(source, machine, canvas, spans, &ranges)) {
      place_unknown_state(*failure, json);
      count_as_editors(json, *failure);
      return std::move(*failure);
    }
    Inspection inspection;
    diagram::DrawingFacts facts;
    // Written as render_machine writes it, using the canvas up on the way.
    inspection.svg = diagram::render_mapped(std::move(canvas), machine, ranges, spans,
                                            kDocumentScale, kScaleCentre, inspection.map, facts);
    if (warnings != Warnings::Left) {
      inspection.warnings = diagram::find_warnings(machine, inspection.map, facts);
      // The kinds about the input's own words come last.
      std::vector<Warning> input = diagram::find_input_warnings(machine, spans);
      inspection.warnings.insert(inspection.warnings.end(), std::make_move_iterator(input.begin()),
                                 std::make_move_iterator(input.end()));
    }
    if (options.fit) fit(inspection);
    if (warnings == Warnings::Fixed) add_fixes(json, options, inspection);
    count_as_editors(json, inspection);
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
