#include "drawing.hpp"

#include <utility>
#include <variant>

#include "diagram/states.hpp"
#include "diagram/transitions.hpp"
#include "format/machine_reader.hpp"

namespace quillmap {

namespace {

Failure unknown_state(std::string message) {
  return Failure{FailureKind::UnknownState, std::move(message), std::nullopt, std::nullopt,
                 std::nullopt};
}

}  // namespace

std::optional<Failure> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                    diagram::Svg& canvas, format::SourceSpans* spans,
                                    diagram::DrawingRuns* runs) {
  format::SpecificationResult read = spans == nullptr
                                         ? format::read_specification(source)
                                         : format::read_specification(source, *spans);
  if (auto* error = std::get_if<format::SpecificationError>(&read)) {
    Failure failure{FailureKind::Specification, "Malformed machine specification: " + error->text(),
                    std::nullopt, std::nullopt, std::nullopt};
    if (error->line != 0) {
      failure.line = error->line;
      failure.column = error->column;
    }
    return failure;
  }
  machine = std::move(std::get<format::StateMachine>(read));

  const diagram::PositionTable positions =
      diagram::lay_out_states(machine, canvas, runs == nullptr ? nullptr : &runs->states);
  const diagram::CanvasRun start = diagram::run_from(canvas);
  if (auto message = diagram::draw_start_marker(machine.start, positions, canvas)) {
    return unknown_state(std::move(*message));
  }
  if (runs != nullptr) runs->start = diagram::run_to(start, canvas);
  if (auto message = diagram::draw_transitions(machine.transitions, positions, canvas,
                                               runs == nullptr ? nullptr : &runs->transitions)) {
    return unknown_state(std::move(*message));
  }
  return std::nullopt;
}

std::string render_document(const diagram::Svg& canvas) {
  return diagram::render_scaled(canvas, kDocumentScale, kScaleCentre, kScaleCentre);
}

std::string render_document(diagram::Svg&& canvas) {
  return diagram::render_scaled(std::move(canvas), kDocumentScale, kScaleCentre, kScaleCentre);
}

}  // namespace quillmap
