#include "diagram/drawing_map.hpp"

#include <charconv>
#include <variant>

#include "diagram/states.hpp"
#include "diagram/text_extent.hpp"
#include "geometry/path_extent.hpp"
#include "geometry/transforms.hpp"

namespace quillmap::diagram {

namespace {

Span span_of(const format::SourceSpan& span) {
  return Span{span.begin, span.end, span.line, span.column};
}

std::optional<Span> span_of(const std::optional<format::SourceSpan>& span) {
  if (!span) return std::nullopt;
  return span_of(*span);
}

// An empty box (a run or text that draws nothing) is mapped as nothing at all: all zero.
MapBox map_box(const geometry::Box& box) {
  if (box.empty()) return MapBox{};
  return MapBox{box.min_x, box.min_y, box.max_x, box.max_y};
}

bool is_command_letter(char c) {
  switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
    case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
    case 'A': case 'a': case 'Z': case 'z':
      return true;
    default:
      return false;
  }
}

std::vector<std::uint64_t> text_indices(const CanvasRun& run) {
  std::vector<std::uint64_t> indices;
  indices.reserve(run.end_text - run.first_text);
  for (std::size_t k = run.first_text; k < run.end_text; ++k) indices.push_back(kFirstTextChild + k);
  return indices;
}

// The four numbers of the root element's viewBox attribute, read back from the document.
ViewBox view_box_of(std::string_view document) {
  ViewBox box;
  constexpr std::string_view kAttribute = "viewBox=\"";
  const std::size_t at = document.find(kAttribute);
  if (at == std::string_view::npos) return box;
  const char* p = document.data() + at + kAttribute.size();
  const char* const end = document.data() + document.size();
  for (double* field : {&box.x, &box.y, &box.width, &box.height}) {
    while (p < end && *p == ' ') ++p;
    p = std::from_chars(p, end, *field).ptr;
  }
  return box;
}

// Every transition's type, ends and label as the machine gives them.
struct Ends {
  MappedTransition& mapped;
  void operator()(const format::Straight& t) const {
    mapped.type = TransitionType::Straight;
    mapped.from = t.from;
    mapped.to = t.to;
    mapped.label = t.label;
  }
  void operator()(const format::Arc& t) const {
    mapped.type = TransitionType::Arc;
    mapped.from = t.from;
    mapped.to = t.to;
    mapped.label = t.label;
  }
  void operator()(const format::SelfArc& t) const {
    mapped.type = TransitionType::SelfArc;
    mapped.state = t.state;
    mapped.label = t.label;
  }
};

}  // namespace

std::string_view path_data(std::string_view document) {
  constexpr std::string_view kStart = "<path d=\"";
  const std::size_t at = document.find(kStart);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + kStart.size();
  const std::size_t end = document.find('"', begin);
  return document.substr(begin, end == std::string_view::npos ? std::string_view::npos
                                                              : end - begin);
}

std::vector<std::uint64_t> instruction_offsets(std::string_view path_data,
                                               const std::vector<std::size_t>& indices) {
  std::vector<std::uint64_t> offsets;
  offsets.reserve(indices.size());
  std::size_t wanted = 0;
  std::size_t instruction = 0;
  const auto reached = [&](std::size_t offset) {
    while (wanted < indices.size() && indices[wanted] == instruction) {
      offsets.push_back(offset);
      ++wanted;
    }
  };
  if (!path_data.empty()) reached(0);
  // Numbers are digits, signs and points, all below 'A': only a command letter after a space
  // starts an instruction (and "NaN" or "inf" never begin with one).
  for (std::size_t i = 1; i < path_data.size() && wanted < indices.size(); ++i) {
    const char c = path_data[i];
    if (c >= 'A' && path_data[i - 1] == ' ' && is_command_letter(c)) {
      ++instruction;
      reached(i);
    }
  }
  // What is asked for past the last instruction starts at the end of the value.
  while (offsets.size() < indices.size()) offsets.push_back(path_data.size());
  return offsets;
}

DrawingMap map_drawing(const format::StateMachine& machine, const Svg& canvas,
                       const DrawingRuns& runs, const format::SourceSpans& spans,
                       std::string_view document, double factor, double centre) {
  const geometry::Scaling scaling = geometry::make_scaling(factor, factor, centre, centre);
  DrawingMap map;

  // The text elements, in document order. An empty text's box is its anchor alone, and it
  // adds nothing to any extent.
  map.texts.reserve(canvas.texts.size());
  std::vector<geometry::Box> text_boxes;
  text_boxes.reserve(canvas.texts.size());
  canvas.texts.for_each([&](const TextItem& item) {
    MappedText text;
    text.index = kFirstTextChild + map.texts.size();
    text.anchor = MapPoint{scaling.px(item.x), scaling.py(item.y)};
    geometry::Box box = unturned_text_box(item.text, item.extra, text.anchor.x, text.anchor.y);
    if (const Rotate* rotate = std::get_if<Rotate>(&item.extra)) {
      text.rotation = upright_degrees(rotate->angle);
      box = turned_box(box, text.rotation, scaling.px(rotate->cx), scaling.py(rotate->cy));
    }
    text.box = box.empty() ? MapBox{text.anchor.x, text.anchor.y, text.anchor.x, text.anchor.y}
                           : map_box(box);
    map.texts.push_back(text);
    text_boxes.push_back(box);
  });

  // Every run in drawing order, which is the order of the path data.
  std::vector<const CanvasRun*> order;
  order.reserve(runs.states.size() + 1 + runs.transitions.size());
  for (const CanvasRun& run : runs.states) order.push_back(&run);
  order.push_back(&runs.start);
  for (const CanvasRun& run : runs.transitions) order.push_back(&run);

  // One pass over the path gives the box of each run.
  std::vector<geometry::Box> boxes(order.size());
  {
    geometry::PathExtent extent;
    std::size_t index = 0;
    std::size_t next = 0;
    const auto close_runs_to = [&](std::size_t instruction) {
      while (next < order.size() && order[next]->end_instruction <= instruction) {
        boxes[next++] = extent.box();
        extent.restart();
      }
    };
    canvas.paths.for_each([&](const auto& instruction) {
      close_runs_to(index);
      extent(scaling(instruction));
      ++index;
    });
    close_runs_to(index);
  }

  // Where each run starts and ends in the path data: a run ends at the separator before the
  // next instruction.
  std::vector<std::size_t> indices;
  indices.reserve(2 * order.size());
  for (const CanvasRun* run : order) {
    indices.push_back(run->first_instruction);
    indices.push_back(run->end_instruction);
  }
  const std::vector<std::uint64_t> offsets =
      instruction_offsets(path_data(document), indices);
  const auto path_run = [&](std::size_t k) {
    const std::uint64_t begin = offsets[2 * k];
    std::uint64_t end = offsets[2 * k + 1];
    const CanvasRun& run = *order[k];
    if (run.end_instruction > run.first_instruction && run.end_instruction < canvas.paths.size()) {
      --end;  // the space before the next run
    }
    return PathRun{begin, end};
  };

  geometry::Box everything;

  // The states, in grid order: each named cell is one.
  map.states.reserve(runs.states.size());
  std::size_t k = 0;
  std::size_t start_state = runs.states.size();
  for (std::size_t i = 0; i < machine.states.size(); ++i) {
    const format::Row& row = machine.states[i];
    for (std::size_t j = 0; j < row.size() && k < runs.states.size(); ++j) {
      if (!row[j].has_value()) continue;
      const CanvasRun& run = runs.states[k];
      MappedState state;
      state.name = *row[j];
      state.row = i;
      state.column = j;
      if (run.first_text < map.texts.size()) state.centre = map.texts[run.first_text].anchor;
      state.radius = kStateRadius * factor;
      state.accepting = machine.accept.contains(state.name);
      if (i < spans.cells.size() && j < spans.cells[i].size()) state.span = span_of(spans.cells[i][j]);
      state.path = path_run(k);
      state.texts = text_indices(run);
      // The start marker points at the last cell of its name, as transitions do.
      if (state.name == machine.start) start_state = k;
      everything.add(boxes[k]);
      for (std::size_t t = run.first_text; t < run.end_text; ++t) everything.add(text_boxes[t]);
      map.states.push_back(std::move(state));
      ++k;
    }
  }
  if (start_state < map.states.size()) map.states[start_state].start = true;

  map.start.state = machine.start;
  map.start.span = span_of(spans.start);
  map.start.path = path_run(runs.states.size());
  map.start.texts = text_indices(runs.start);
  everything.add(boxes[runs.states.size()]);
  for (std::size_t t = runs.start.first_text; t < runs.start.end_text; ++t) {
    everything.add(text_boxes[t]);
  }

  map.transitions.reserve(runs.transitions.size());
  for (std::size_t t = 0; t < runs.transitions.size() && t < machine.transitions.size(); ++t) {
    const CanvasRun& run = runs.transitions[t];
    const std::size_t ordinal = runs.states.size() + 1 + t;
    MappedTransition transition;
    transition.index = t;
    std::visit(Ends{transition}, machine.transitions[t]);
    if (t < spans.transitions.size()) transition.span = span_of(spans.transitions[t]);
    transition.path = path_run(ordinal);
    transition.texts = text_indices(run);
    geometry::Box box = boxes[ordinal];
    for (std::size_t x = run.first_text; x < run.end_text; ++x) box.add(text_boxes[x]);
    transition.extent = map_box(box);
    everything.add(box);
    map.transitions.push_back(std::move(transition));
  }

  map.view_box = view_box_of(document);
  map.extent = map_box(everything);
  return map;
}

}  // namespace quillmap::diagram
