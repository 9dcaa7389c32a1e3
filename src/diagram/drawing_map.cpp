#include "diagram/drawing_map.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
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

// The word as loaded on a little-endian machine, whose lowest byte is the first in memory.
std::uint64_t little_endian(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int k = 0; k < 8; ++k) swapped |= ((word >> (8 * k)) & 0xff) << (8 * (7 - k));
    return swapped;
  }
  return word;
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
  // Numbers are digits, signs, points and spaces, none of which has the bit 0x40 that every
  // letter has; so eight bytes at a time are passed over until a word holds a letter. Only a
  // command letter after a space starts an instruction ("NaN" and "inf" never begin with one).
  const char* const data = path_data.data();
  const std::size_t size = path_data.size();
  std::size_t i = 1;
  while (i < size && wanted < indices.size()) {
    if (i + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      word = little_endian(word) & 0x4040404040404040u;
      if (word == 0) {
        i += 8;
        continue;
      }
      i += static_cast<std::size_t>(std::countr_zero(word)) / 8;
    }
    const char c = data[i];
    if ((static_cast<unsigned char>(c) & 0x40) != 0 && data[i - 1] == ' ' && is_command_letter(c)) {
      ++instruction;
      reached(i);
    }
    ++i;
  }
  // What is asked for past the last instruction starts at the end of the value.
  while (offsets.size() < indices.size()) offsets.push_back(path_data.size());
  return offsets;
}

namespace {

// Builds the map in one pass over the path, in drawing order: as each part's last instruction
// has been followed, its entry is made and its text elements are read, the texts lying in the
// same order as the parts.
class Mapper {
 public:
  Mapper(const format::StateMachine& machine, const Svg& canvas, const DrawingRuns& runs,
         const format::SourceSpans& spans, double factor, double centre)
      : machine_(machine),
        runs_(runs),
        spans_(spans),
        factor_(factor),
        scaling_(geometry::make_scaling(factor, factor, centre, centre)),
        text_(canvas.texts.begin()),
        parts_(runs.states.size() + 1 + runs.transitions.size()) {
    map_.states.reserve(runs.states.size());
    map_.transitions.reserve(runs.transitions.size());
    map_.texts.reserve(canvas.texts.size());
  }

  template <class Instruction>
  void operator()(const Instruction& instruction) {
    finish_parts_to(instruction_);
    extent_(scaling_(instruction));
    ++instruction_;
  }

  DrawingMap finish() {
    finish_parts_to(std::numeric_limits<std::size_t>::max());
    map_.extent = map_box(everything_);
    return std::move(map_);
  }

 private:
  const CanvasRun& run(std::size_t part) const {
    if (part < runs_.states.size()) return runs_.states[part];
    if (part == runs_.states.size()) return runs_.start;
    return runs_.transitions[part - runs_.states.size() - 1];
  }

  // Makes the entry of every part whose instructions all lie before `instruction`.
  void finish_parts_to(std::size_t instruction) {
    while (part_ < parts_ && run(part_).end_instruction <= instruction) {
      geometry::Box box = extent_.box();
      extent_.restart();
      const CanvasRun& drawn = run(part_);
      if (part_ < runs_.states.size()) {
        add_state(drawn);
      } else if (part_ == runs_.states.size()) {
        add_start(drawn);
      } else {
        add_transition(drawn);
      }
      box.add(read_texts_to(drawn.end_text));
      everything_.add(box);
      if (part_ > runs_.states.size()) map_.transitions.back().extent = map_box(box);
      ++part_;
    }
  }

  // Maps the text elements up to `end` and gives the box of those that draw something.
  geometry::Box read_texts_to(std::size_t end) {
    geometry::Box drawn;
    while (map_.texts.size() < end) {
      const TextItem& item = *text_;
      MappedText& text = map_.texts.emplace_back();
      text.index = kFirstTextChild + map_.texts.size() - 1;
      text.anchor = MapPoint{scaling_.px(item.x), scaling_.py(item.y)};
      geometry::Box box = unturned_text_box(item.text, item.extra, text.anchor.x, text.anchor.y);
      if (const Rotate* rotate = std::get_if<Rotate>(&item.extra)) {
        text.rotation = upright_degrees(rotate->angle);
        box = turned_box(box, text.rotation, scaling_.px(rotate->cx), scaling_.py(rotate->cy));
      }
      // An empty text's box is its anchor alone, and it adds nothing to any extent.
      text.box = box.empty() ? MapBox{text.anchor.x, text.anchor.y, text.anchor.x, text.anchor.y}
                             : map_box(box);
      drawn.add(box);
      ++text_;
    }
    return drawn;
  }

  // The states are the named cells in grid order.
  void add_state(const CanvasRun& drawn) {
    while (row_ < machine_.states.size() &&
           (column_ >= machine_.states[row_].size() || !machine_.states[row_][column_])) {
      if (column_ >= machine_.states[row_].size()) {
        ++row_;
        column_ = 0;
      } else {
        ++column_;
      }
    }
    if (row_ >= machine_.states.size()) return;
    MappedState& state = map_.states.emplace_back();
    state.name = *machine_.states[row_][column_];
    state.row = row_;
    state.column = column_;
    // A state's name is anchored at its centre.
    if (drawn.end_text > drawn.first_text) {
      const TextItem& name = *text_;
      state.centre = MapPoint{scaling_.px(name.x), scaling_.py(name.y)};
    }
    state.radius = kStateRadius * factor_;
    state.accepting = machine_.accept.contains(state.name);
    if (row_ < spans_.cells.size() && column_ < spans_.cells[row_].size()) {
      state.span = span_of(spans_.cells[row_][column_]);
    }
    state.texts = text_indices(drawn);
    // The start marker points at the last cell of its name, as transitions do.
    if (state.name == machine_.start) {
      if (start_state_ < map_.states.size()) map_.states[start_state_].start = false;
      start_state_ = map_.states.size() - 1;
      state.start = true;
    }
    ++column_;
  }

  void add_start(const CanvasRun& drawn) {
    map_.start.state = machine_.start;
    map_.start.span = span_of(spans_.start);
    map_.start.texts = text_indices(drawn);
  }

  void add_transition(const CanvasRun& drawn) {
    const std::size_t t = map_.transitions.size();
    MappedTransition& transition = map_.transitions.emplace_back();
    transition.index = t;
    if (t < machine_.transitions.size()) std::visit(Ends{transition}, machine_.transitions[t]);
    if (t < spans_.transitions.size()) transition.span = span_of(spans_.transitions[t]);
    transition.texts = text_indices(drawn);
  }

  const format::StateMachine& machine_;
  const DrawingRuns& runs_;
  const format::SourceSpans& spans_;
  double factor_;
  geometry::Scaling scaling_;
  TextList::const_iterator text_;
  std::size_t parts_;

  DrawingMap map_;
  geometry::PathExtent extent_;
  geometry::Box everything_;
  std::size_t instruction_ = 0;
  std::size_t part_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t start_state_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace

DrawingMap map_drawing(const format::StateMachine& machine, const Svg& canvas,
                       const DrawingRuns& runs, const format::SourceSpans& spans, double factor,
                       double centre) {
  Mapper mapper(machine, canvas, runs, spans, factor, centre);
  canvas.paths.for_each(mapper);
  return mapper.finish();
}

void locate_in_document(DrawingMap& map, const DrawingRuns& runs, std::size_t instructions,
                        std::string_view document) {
  // Every run in drawing order, which is the order of the path data; each ends at the
  // separator before the next instruction.
  std::vector<const CanvasRun*> order;
  order.reserve(runs.states.size() + 1 + runs.transitions.size());
  for (const CanvasRun& run : runs.states) order.push_back(&run);
  order.push_back(&runs.start);
  for (const CanvasRun& run : runs.transitions) order.push_back(&run);
  std::vector<std::size_t> indices;
  indices.reserve(2 * order.size());
  for (const CanvasRun* run : order) {
    indices.push_back(run->first_instruction);
    indices.push_back(run->end_instruction);
  }
  const std::vector<std::uint64_t> offsets = instruction_offsets(path_data(document), indices);
  const auto path_run = [&](std::size_t k) {
    const std::uint64_t begin = offsets[2 * k];
    std::uint64_t end = offsets[2 * k + 1];
    const CanvasRun& run = *order[k];
    if (run.end_instruction > run.first_instruction && run.end_instruction < instructions) --end;
    return PathRun{begin, end};
  };

  for (std::size_t k = 0; k < map.states.size() && k < runs.states.size(); ++k) {
    map.states[k].path = path_run(k);
  }
  map.start.path = path_run(runs.states.size());
  for (std::size_t t = 0; t < map.transitions.size() && t < runs.transitions.size(); ++t) {
    map.transitions[t].path = path_run(runs.states.size() + 1 + t);
  }
  map.view_box = view_box_of(document);
}

}  // namespace quillmap::diagram
