/*
 * Rewrites the line and column of spans in place, working from their byte offsets in the text.
 * Both entry points gather pointers to the spans that are present and hand them to one shared
 * pass. The pointers reach into the caller's object, so its lists must not grow or move until that
 * pass ends.
 */
#include "api/editor_spans.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/editor_places.hpp"

namespace quillmap {

namespace {

void recount(std::string_view json, std::vector<Span*>& spans) {
  // A place depends on its offset alone, so spans that begin together may go in any order.
  std::sort(spans.begin(), spans.end(),
            [](const Span* a, const Span* b) { return a->begin < b->begin; });
  text::EditorPlaces places(json);
  for (Span* span : spans) {
    const text::EditorPlace place = places.at(span->begin);
    span->line = place.line;
    span->column = place.column;
  }
}

// An absent span is skipped here, so the list never holds a null pointer.
void add(std::vector<Span*>& spans, std::optional<Span>& span) {
  if (span) spans.push_back(&*span);
}

}  // namespace

void count_as_editors(std::string_view json, Inspection& inspection) {
  DrawingMap& map = inspection.map;
  std::vector<Span*> spans;
  // Only a first capacity: tests and their problems are not counted, and the vector grows if they
  // need room.
  spans.reserve(map.states.size() + map.transitions.size() + inspection.warnings.size() + 1);
  add(spans, map.start.span);
  for (MappedState& state : map.states) add(spans, state.span);
  for (MappedTransition& transition : map.transitions) add(spans, transition.span);
  for (Warning& warning : inspection.warnings) add(spans, warning.span);
  for (MachineTest& test : inspection.tests) add(spans, test.span);
  for (TestProblem& problem : inspection.test_problems) add(spans, problem.span);
  recount(json, spans);
}

void count_as_editors(std::string_view json, Failure& failure) {
  std::vector<Span*> spans;
  add(spans, failure.span);
  recount(json, spans);
}

}  // namespace quillmap
