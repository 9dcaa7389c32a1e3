#include "api/drawing.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "api/editor_spans.hpp"
#include "diagram/drawing_map.hpp"
#include "diagram/states.hpp"
#include "diagram/transitions.hpp"
#include "format/machine_reader.hpp"
#include "format/source_spans.hpp"
#include "platform/platform.hpp"

namespace quillmap {

namespace {

Failure unknown_state(std::string message, const format::StateMachine& machine) {
  Failure failure = make_failure(FailureKind::UnknownState, std::move(message));
  failure.unknown_name = first_unknown_name(machine);
  return failure;
}

Span to_span(const format::SourceSpan& span) {
  return Span{span.begin, span.end, span.line, span.column};
}

// The start marker and then every transition, after the states; the first name that is not
// in the table fails the drawing. With `ranges`, what each drew is recorded there.
std::optional<Failure> draw_start_and_transitions(const format::StateMachine& machine,
                                                  diagram::Svg& canvas,
                                                  diagram::DrawingRanges* ranges) {
  const diagram::CanvasRange start = diagram::range_from(canvas);
  if (auto message = diagram::draw_start_marker(machine, canvas)) {
    return unknown_state(std::move(*message), machine);
  }
  if (ranges != nullptr) {
    ranges->start = diagram::range_to(start, canvas);
    ranges->start_drawn = true;
  }
  if (auto message = diagram::draw_transitions(machine, canvas, ranges)) {
    return unknown_state(std::move(*message), machine);
  }
  return std::nullopt;
}

// The failure of a machine that could not be read, or the machine moved into `machine`.
std::optional<Failure> take_read_machine(format::SpecificationResult& read,
                                         format::StateMachine& machine) {
  if (auto* error = std::get_if<format::SpecificationError>(&read)) {
    Failure read_failure = make_failure(FailureKind::Specification,
                                        "Malformed machine specification: " + error->text());
    if (error->line != 0) {
      read_failure.line = error->line;
      read_failure.column = error->column;
    }
    if (error->span) read_failure.span = to_span(*error->span);
    return read_failure;
  }
  machine = std::move(std::get<format::StateMachine>(read));
  return std::nullopt;
}

std::optional<Failure> draw_read_machine(format::SpecificationResult& read,
                                         format::StateMachine& machine, diagram::Svg& canvas) {
  if (auto failure = take_read_machine(read, machine)) return failure;

  diagram::lay_out_states(machine, canvas);
  return draw_start_and_transitions(machine, canvas, nullptr);
}

}  // namespace

// The drawing does no I/O of its own: its large blocks and its table keys come from the
// system through what is handed in here.
diagram::System platform_system() {
  return diagram::System{.large_blocks = {platform::map_block, platform::release_block},
                         .keys = platform::random_bytes};
}

std::optional<Failure> draw_machine(format::ByteSource& source, format::StateMachine& machine,
                                    diagram::Svg& canvas) {
  format::SpecificationResult read = format::read_specification(source, canvas.system());
  return draw_read_machine(read, machine, canvas);
}

std::optional<Failure> read_machine(std::string_view json, format::StateMachine& machine) {
  format::MemorySource source(json);
  format::SpecificationResult read = format::read_specification(source, platform_system());
  std::optional<Failure> failure = take_read_machine(read, machine);
  if (!failure && first_unknown_name(machine)) {
    // The drawing decides how an unknown state fails; it is asked only when there is one.
    format::MemorySource again(json);
    format::StateMachine drawn;
    diagram::Svg canvas(platform_system());
    failure = draw_machine(again, drawn, canvas);
  }
  if (failure) {
    place_unknown_state(*failure, json);
    count_as_editors(json, *failure);
  }
  return failure;
}

std::optional<Failure> draw_document(format::ByteSource& source, format::StateMachine& machine,
                                     std::string& document, const diagram::System& system) {
  format::SpecificationResult read = format::read_specification(source, system);
  if (auto failure = take_read_machine(read, machine)) return failure;

  // The bounds are known before anything is drawn: the states' squares and the self-loops are
  // all that widen them. So the document's opening is written first, and then the path data
  // as it is drawn.
  diagram::Svg canvas(system);
  diagram::DrawnDocument drawn(canvas, kDocumentScale, kScaleCentre, kScaleCentre);
  const diagram::PlacedStates placed = diagram::place_states(machine, canvas);
  const diagram::TransitionSurvey survey = diagram::survey_transitions(machine, canvas);
  // The room the document of the drawn canvas would have: the states, the start marker's
  // five instructions and its empty label, and the transitions.
  drawn.open(diagram::document_capacity(placed.instructions() + 5 + survey.instructions,
                                        placed.named_cells + 1 + machine.transitions.size(),
                                        placed.name_bytes + survey.label_bytes));
  diagram::draw_states(machine, canvas);
  if (auto failure = draw_start_and_transitions(machine, canvas, nullptr)) return failure;
  // The texts still to be written borrow the machine's bytes alone: the rest goes back before
  // the document is at its largest.
  machine.keep_only_text();
  document = drawn.finish();
  return std::nullopt;
}

std::optional<Failure> draw_mapped(format::ByteSource& source, format::StateMachine& machine,
                                   format::SourceSpans& spans, std::string* document,
                                   DrawingMap& map, diagram::DrawingFacts& facts) {
  const diagram::System system = platform_system();
  format::SpecificationResult read = format::read_specification(source, spans, system);
  if (auto failure = take_read_machine(read, machine)) return failure;

  // As in draw_document, the bounds are final before anything is drawn.
  diagram::Svg canvas(system);
  const diagram::PlacedStates placed = diagram::place_states(machine, canvas);
  const diagram::TransitionSurvey survey = diagram::survey_transitions(machine, canvas);
  diagram::DrawingRanges ranges;
  diagram::DrawingMapper mapper(machine, ranges, spans, kDocumentScale, kScaleCentre, map, facts);
  std::optional<diagram::DrawnDocument> drawn;
  std::optional<diagram::MeasuredDrawing> measured;
  if (document != nullptr) {
    drawn.emplace(canvas, kDocumentScale, kScaleCentre, kScaleCentre);
    drawn->open(diagram::document_capacity(placed.instructions() + 5 + survey.instructions,
                                           placed.named_cells + 1 + machine.transitions.size(),
                                           placed.name_bytes + survey.label_bytes),
                &mapper);
  } else {
    measured.emplace(canvas, mapper);
  }
  diagram::lay_out_states(machine, canvas, &ranges);
  if (auto failure = draw_start_and_transitions(machine, canvas, &ranges)) {
    if (failure->kind == FailureKind::UnknownState) {
      failure->span = unknown_state_span(machine, spans);
    }
    return failure;
  }
  if (document != nullptr) {
    *document = drawn->finish();
    mapper.finish(diagram::document_view_box(*document));
  } else {
    measured->end();
    mapper.finish(diagram::measured_view_box(canvas, kDocumentScale, kScaleCentre));
  }
  return std::nullopt;
}

// The drawing tests the start first, then each transition in order, its from before its to.
std::optional<UnknownName> first_unknown_name(const format::StateMachine& machine) {
  if (!machine.is_state(machine.start)) return UnknownName{NameMember::Start, 0};
  for (std::size_t i = 0; i < machine.transitions.size(); ++i) {
    const format::Transition& transition = machine.transitions[i];
    if (!machine.is_state(transition.from)) {
      return UnknownName{
          transition.variant == format::Variant::SelfArc ? NameMember::State : NameMember::From, i};
    }
    if (!machine.is_state(transition.to)) return UnknownName{NameMember::To, i};
  }
  return std::nullopt;
}

std::optional<Span> unknown_state_span(const format::StateMachine& machine,
                                       const format::SourceSpans& spans) {
  const std::optional<UnknownName> name = first_unknown_name(machine);
  if (!name) return std::nullopt;
  if (name->member == NameMember::Start) {
    if (spans.start) return to_span(*spans.start);
    return std::nullopt;
  }
  const std::size_t end = name->member == NameMember::To ? 1 : 0;
  // The index came from a size_t, so it fits one.
  const auto transition = static_cast<std::size_t>(name->transition);
  if (transition < spans.ends.size() && spans.ends[transition][end]) {
    return to_span(*spans.ends[transition][end]);
  }
  return std::nullopt;
}

void place_unknown_state(Failure& failure, std::string_view json) {
  if (failure.kind != FailureKind::UnknownState || failure.span) return;
  format::MemorySource again(json);
  format::SourceSpans placed;
  const format::SpecificationResult read =
      format::read_specification(again, placed, platform_system());
  if (const auto* reread = std::get_if<format::StateMachine>(&read)) {
    failure.span = unknown_state_span(*reread, placed);
  }
}

std::string render_document(diagram::Svg&& canvas) {
  return diagram::render_scaled(std::move(canvas), kDocumentScale, kScaleCentre, kScaleCentre);
}

}  // namespace quillmap
