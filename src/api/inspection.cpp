#include <iterator>
#include <new>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <utility>
#include <vector>

#include "api/drawing.hpp"
#include "api/editor_spans.hpp"
#include "api/fit.hpp"
#include "api/fixes.hpp"
#include "api/inspecting.hpp"
#include "api/machine_run.hpp"
#include "diagram/drawing_map.hpp"
#include "diagram/input_warnings.hpp"
#include "diagram/warnings.hpp"
#include "format/byte_source.hpp"
#include "format/machine_reader.hpp"
#include "format/machine_tests.hpp"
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

namespace {

Span to_span(const format::SourceSpan& span) {
  return Span{span.begin, span.end, span.line, span.column};
}

// The analysis of the machine and the runs of its file's tests.
void run_the_machine(std::string_view json, const format::StateMachine& machine,
                     const format::SourceSpans& spans, Inspection& inspection) {
  const run::Model model = run::build_model(machine);
  inspection.analysis = run::analyse(model);
  if (!spans.tests) return;
  format::WrittenTests written = format::read_tests(json, *spans.tests);
  inspection.tests.reserve(written.words.size());
  for (format::WrittenTest& word : written.words) {
    MachineTest& test = inspection.tests.emplace_back();
    test.word = std::move(word.word);
    test.expected = word.accepted ? Verdict::Accepted : Verdict::Rejected;
    test.span = to_span(word.span);
  }
  run::run_tests(model, inspection.tests);
  for (format::TestsProblem& problem : written.problems) {
    inspection.test_problems.push_back(
        TestProblem{std::move(problem.message), to_span(problem.span)});
  }
}

// Draws and maps the machine of `json` into `inspection`, with the warnings that are wanted and,
// for the inspection handed out, the analysis and the tests' runs: a failure if it cannot be
// drawn. The machine and its spans are let go on return, before any fix is tried.
std::optional<Failure> draw_and_map(std::string_view json, Warnings warnings,
                                    Inspection& inspection) {
  format::MemorySource source(json);
  format::StateMachine machine;
  format::SourceSpans spans;
  // The names of the transitions' ends are placed only for a failure, by reading again.
  spans.record_ends = false;
  diagram::DrawingFacts facts;
  // Without warnings to measure, the document is written as render_machine writes it.
  std::string* document = warnings == Warnings::Measured ? nullptr : &inspection.svg;
  if (auto failure = draw_mapped(source, machine, spans, document, inspection.map, facts)) {
    return failure;
  }
  if (warnings != Warnings::Left) {
    inspection.warnings = diagram::find_warnings(machine, inspection.map, facts);
    // The kinds about the input's own words come last.
    std::vector<Warning> input = diagram::find_input_warnings(machine, spans);
    inspection.warnings.insert(inspection.warnings.end(), std::make_move_iterator(input.begin()),
                               std::make_move_iterator(input.end()));
  }
  // Only the inspection handed out runs the machine; the inspections made while choosing a
  // fix or an edit look at the warnings alone.
  if (warnings == Warnings::Fixed) run_the_machine(json, machine, spans, inspection);
  return std::nullopt;
}

}  // namespace

InspectionResult inspect(std::string_view json, const Options& options,
                         Warnings warnings) noexcept {
  try {
    Inspection inspection;
    if (auto failure = draw_and_map(json, warnings, inspection)) {
      if (warnings == Warnings::Measured) return std::move(*failure);
      place_unknown_state(*failure, json);
      count_as_editors(json, *failure);
      return std::move(*failure);
    }
    if (warnings == Warnings::Measured) {
      if (options.fit) fit_warnings(inspection);
      return inspection;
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
