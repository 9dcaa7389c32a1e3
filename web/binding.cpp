// The WebAssembly module's entry points. The JavaScript package copies a machine's bytes into
// the module's memory, renders or inspects them, and takes the document or the failure back out
// of the one result kept here until it releases it. An inspection's map and warnings, and a
// failure's span, travel as one JSON text (the details) that the package parses.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

// What a render gave; the JavaScript side knows the same numbers.
enum class Outcome : int { Document = 0, Specification = 1, UnknownState = 2, OutOfMemory = 3 };

quillmap::Result result;
std::string details;

// The document, or the failure's message without a line feed.
const std::string& result_text() {
  if (const auto* failure = std::get_if<quillmap::Failure>(&result)) return failure->message;
  return std::get<std::string>(result);
}

// ---- The details as JSON, in the package's own field names ----

void write_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest text that reads back to the same double.
  char digits[40];
  const auto written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
  out.append(digits, written.ptr);
}

void write_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
}

void write_span(std::string& out, const std::optional<quillmap::Span>& span) {
  if (!span) {
    out += "null";
    return;
  }
  out += "{\"begin\":";
  write_number(out, span->begin);
  out += ",\"end\":";
  write_number(out, span->end);
  out += ",\"line\":";
  write_number(out, span->line);
  out += ",\"column\":";
  write_number(out, span->column);
  out += '}';
}

void write_indices(std::string& out, const std::vector<std::uint64_t>& indices) {
  out += '[';
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i != 0) out += ',';
    write_number(out, indices[i]);
  }
  out += ']';
}

void write_point(std::string& out, const quillmap::MapPoint& point) {
  out += "{\"x\":";
  write_number(out, point.x);
  out += ",\"y\":";
  write_number(out, point.y);
  out += '}';
}

void write_box(std::string& out, const quillmap::MapBox& box) {
  out += "{\"minX\":";
  write_number(out, box.min_x);
  out += ",\"minY\":";
  write_number(out, box.min_y);
  out += ",\"maxX\":";
  write_number(out, box.max_x);
  out += ",\"maxY\":";
  write_number(out, box.max_y);
  out += '}';
}

void write_path(std::string& out, const quillmap::PathRun& path) {
  out += "{\"begin\":";
  write_number(out, path.begin);
  out += ",\"end\":";
  write_number(out, path.end);
  out += '}';
}

std::string_view type_name(quillmap::TransitionType type) {
  switch (type) {
    case quillmap::TransitionType::Straight:
      return "straight";
    case quillmap::TransitionType::Arc:
      return "arc";
    case quillmap::TransitionType::SelfArc:
      break;
  }
  return "self-arc";
}

void write_state(std::string& out, const quillmap::MappedState& state) {
  out += "{\"name\":";
  write_string(out, state.name);
  out += ",\"row\":";
  write_number(out, state.row);
  out += ",\"column\":";
  write_number(out, state.column);
  out += ",\"centre\":";
  write_point(out, state.centre);
  out += ",\"radius\":";
  write_number(out, state.radius);
  out += state.accepting ? ",\"accepting\":true" : ",\"accepting\":false";
  out += state.start ? ",\"start\":true" : ",\"start\":false";
  out += ",\"span\":";
  write_span(out, state.span);
  out += ",\"path\":";
  write_path(out, state.path);
  out += ",\"texts\":";
  write_indices(out, state.texts);
  out += '}';
}

void write_transition(std::string& out, const quillmap::MappedTransition& transition) {
  out += "{\"index\":";
  write_number(out, transition.index);
  out += ",\"type\":\"";
  out += type_name(transition.type);
  out += '"';
  if (transition.type == quillmap::TransitionType::SelfArc) {
    out += ",\"state\":";
    write_string(out, transition.state);
  } else {
    out += ",\"from\":";
    write_string(out, transition.from);
    out += ",\"to\":";
    write_string(out, transition.to);
  }
  out += ",\"label\":";
  write_string(out, transition.label);
  out += ",\"span\":";
  write_span(out, transition.span);
  out += ",\"path\":";
  write_path(out, transition.path);
  out += ",\"texts\":";
  write_indices(out, transition.texts);
  out += ",\"extent\":";
  write_box(out, transition.extent);
  out += '}';
}

void write_map(std::string& out, const quillmap::DrawingMap& map) {
  out += "{\"states\":[";
  for (std::size_t i = 0; i < map.states.size(); ++i) {
    if (i != 0) out += ',';
    write_state(out, map.states[i]);
  }
  out += "],\"transitions\":[";
  for (std::size_t i = 0; i < map.transitions.size(); ++i) {
    if (i != 0) out += ',';
    write_transition(out, map.transitions[i]);
  }
  out += "],\"start\":{\"state\":";
  write_string(out, map.start.state);
  out += ",\"span\":";
  write_span(out, map.start.span);
  out += ",\"path\":";
  write_path(out, map.start.path);
  out += ",\"texts\":";
  write_indices(out, map.start.texts);
  out += "},\"texts\":[";
  for (std::size_t i = 0; i < map.texts.size(); ++i) {
    const quillmap::MappedText& text = map.texts[i];
    if (i != 0) out += ',';
    out += "{\"index\":";
    write_number(out, text.index);
    out += ",\"anchor\":";
    write_point(out, text.anchor);
    out += ",\"rotation\":";
    write_number(out, text.rotation);
    out += ",\"box\":";
    write_box(out, text.box);
    out += '}';
  }
  out += "],\"viewBox\":{\"x\":";
  write_number(out, map.view_box.x);
  out += ",\"y\":";
  write_number(out, map.view_box.y);
  out += ",\"width\":";
  write_number(out, map.view_box.width);
  out += ",\"height\":";
  write_number(out, map.view_box.height);
  out += "},\"extent\":";
  write_box(out, map.extent);
  out += '}';
}

void write_warnings(std::string& out, const std::vector<quillmap::Warning>& warnings) {
  out += '[';
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const quillmap::Warning& warning = warnings[i];
    if (i != 0) out += ',';
    out += "{\"kind\":";
    write_string(out, quillmap::warning_kind_name(warning.kind));
    out += ",\"message\":";
    write_string(out, warning.message);
    out += ",\"span\":";
    write_span(out, warning.span);
    out += ",\"states\":";
    write_indices(out, warning.states);
    out += ",\"transitions\":";
    write_indices(out, warning.transitions);
    out += '}';
  }
  out += ']';
}

int outcome_of(const quillmap::Result& drawn) {
  const auto* failure = std::get_if<quillmap::Failure>(&drawn);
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

}  // namespace

extern "C" {

// Renders `size` bytes at `bytes` into the result and says what it holds.
EMSCRIPTEN_KEEPALIVE int quillmap_render(const char* bytes, std::size_t size) {
  result = std::string();
  result = quillmap::render_machine(std::string_view(bytes, size));
  return outcome_of(result);
}

// Inspects `size` bytes at `bytes`: the document or the failure goes into the result as a
// render's would, and the map and warnings (or the failure's span) into the details, as
// {"map": ..., "warnings": [...]} or {"span": ...}. Offsets and positions count bytes.
EMSCRIPTEN_KEEPALIVE int quillmap_inspect(const char* bytes, std::size_t size) {
  result = std::string();
  details = std::string();
  quillmap::InspectionResult inspected = quillmap::inspect_machine(std::string_view(bytes, size));
  try {
    if (auto* inspection = std::get_if<quillmap::Inspection>(&inspected)) {
      details.reserve(256 +
                      320 * (inspection->map.states.size() + inspection->map.transitions.size() +
                             inspection->map.texts.size()));
      details += "{\"map\":";
      write_map(details, inspection->map);
      details += ",\"warnings\":";
      write_warnings(details, inspection->warnings);
      details += '}';
      result = std::move(inspection->svg);
    } else {
      auto& failure = std::get<quillmap::Failure>(inspected);
      details += "{\"span\":";
      write_span(details, failure.span);
      details += '}';
      result = std::move(failure);
    }
  } catch (const std::bad_alloc&) {
    details = std::string();
    result = quillmap::Failure{quillmap::FailureKind::OutOfMemory, "Out of memory", std::nullopt,
                               std::nullopt, std::nullopt};
  }
  return outcome_of(result);
}

EMSCRIPTEN_KEEPALIVE const char* quillmap_details_data() {
  return details.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_details_size() {
  return details.size();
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
  details = std::string();
}

// The bytes the module's allocator has handed out and not had back.
EMSCRIPTEN_KEEPALIVE std::size_t quillmap_heap_in_use() {
  return static_cast<std::size_t>(mallinfo().uordblks);
}

}  // extern "C"
