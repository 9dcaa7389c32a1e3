#include "diagram/drawing_map.hpp"

#include <limits>
#include <variant>

#include "diagram/states.hpp"
#include "diagram/text_extent.hpp"
#include "geometry/path_extent.hpp"
#include "geometry/transforms.hpp"
#include "text/char_conversion.hpp"
#include "text/number_text.hpp"

namespace quillmap::diagram {

namespace {

Span span_of(const format::SourceSpan& span) {
  return Span{span.begin, span.end, span.line, span.column};
}

std::optional<Span> span_of(const std::optional<format::SourceSpan>& span) {
  if (!span) return std::nullopt;
  return span_of(*span);
}

// An empty box (a range or text that draws nothing) is mapped as nothing at all: all zero.
MapBox map_box(const geometry::Box& box) {
  if (box.empty()) return MapBox{};
  return MapBox{box.min_x, box.min_y, box.max_x, box.max_y};
}

TextIndices text_indices(const CanvasRange& range) {
  return TextIndices{kFirstTextChild + range.first_text, range.end_text - range.first_text};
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
    p = text::from_chars(p, end, *field).ptr;
  }
  return box;
}

// A transition's type, ends and label as the machine gives them.
void map_ends(const format::StateMachine& machine, const format::Transition& t,
              MappedTransition& mapped) {
  mapped.label = t.label;
  switch (t.variant) {
    case format::Variant::Straight:
    case format::Variant::Arc:
      mapped.type =
          t.variant == format::Variant::Arc ? TransitionType::Arc : TransitionType::Straight;
      mapped.ends = ArrowEnds{std::string(machine.name(t.from)), std::string(machine.name(t.to))};
      return;
    case format::Variant::SelfArc:
      break;
  }
  mapped.type = TransitionType::SelfArc;
  mapped.ends = LoopState{std::string(machine.name(t.from))};
}

}  // namespace

namespace {

// Builds the map in one pass over the path data as the document writes it, in drawing order:
// as each part's last instruction has been written, its entry is made and its text elements
// are read, the texts lying in the same order as the parts. The canvas's texts are read while
// its path is used up, and are all there until the path data ends.
class Mapper final : public PathWatch {
 public:
  Mapper(const format::StateMachine& machine, const Svg& canvas, const DrawingRanges& ranges,
         const format::SourceSpans& spans, double factor, double centre, DrawingMap& map,
         DrawingFacts& facts)
      : machine_(machine),
        ranges_(ranges),
        spans_(spans),
        factor_(factor),
        scaling_(geometry::make_scaling(factor, factor, centre, centre)),
        text_(canvas.texts.begin()),
        parts_(ranges.states.size() + 1 + ranges.transitions.size()),
        map_(map),
        facts_(facts) {
    map_.states.reserve(ranges.states.size());
    map_.transitions.reserve(ranges.transitions.size());
    map_.texts.reserve(canvas.texts.size());
    state_of_entry_.resize(ranges.entries);
    for (std::size_t s = 0; s < ranges.state_entries.size(); ++s) {
      state_of_entry_[ranges.state_entries[s]] = s;  // the last cell of a name wins
    }
    facts_.kept.reserve(ranges.state_entries.size());
    for (const std::size_t entry : ranges.state_entries) {
      facts_.kept.push_back(state_of_entry_[entry]);
    }
    facts_.ends.reserve(ranges.transition_entries.size());
    for (const auto& [from, to] : ranges.transition_entries) {
      facts_.ends.push_back({state_of_entry_[from], state_of_entry_[to]});
    }
    facts_.strokes.resize(ranges.transitions.size());
  }

  void instruction(const geometry::PathInstruction& scaled, std::size_t offset) override {
    finish_parts_to(instruction_, offset);
    if (part_ < parts_ && range(part_).first_instruction == instruction_) part_begin_ = offset;
    // A state's outline is its circle, whose box its centre and radius give; only the
    // arrows and loops are followed.
    if (part_ >= ranges_.states.size() && part_ < parts_) {
      extent_(scaled);
      if (part_ > ranges_.states.size()) follow_stroke(scaled);
    }
    ++instruction_;
  }

  void path_end(std::size_t size) override {
    finish_parts_to(std::numeric_limits<std::size_t>::max(), size);
    map_.extent = map_box(everything_);
  }

 private:
  const CanvasRange& range(std::size_t part) const {
    if (part < ranges_.states.size()) return ranges_.states[part];
    if (part == ranges_.states.size()) return ranges_.start;
    return ranges_.transitions[part - ranges_.states.size() - 1];
  }

  // A straight arrow's or an arc's stroke: an absolute move, then a relative line or cubic.
  void follow_stroke(const geometry::PathInstruction& scaled) {
    const std::size_t t = part_ - ranges_.states.size() - 1;
    const std::size_t step = instruction_ - range(part_).first_instruction;
    Stroke& stroke = facts_.strokes[t];
    if (step == 0) {
      if (const auto* move = std::get_if<geometry::MoveTo>(&scaled)) {
        stroke.points[0] = MapPoint{move->x, move->y};
        stroke.count = 1;  // begun
      }
      return;
    }
    if (step != 1 || stroke.count != 1) return;
    stroke.count = 0;
    const MapPoint p0 = stroke.points[0];
    if (const auto* line = std::get_if<geometry::LineBy>(&scaled)) {
      stroke.points[1] = MapPoint{p0.x + line->x, p0.y + line->y};
      stroke.count = 2;
    } else if (const auto* cubic = std::get_if<geometry::CubicBy>(&scaled)) {
      stroke.points[1] = MapPoint{p0.x + cubic->x1, p0.y + cubic->y1};
      stroke.points[2] = MapPoint{p0.x + cubic->x2, p0.y + cubic->y2};
      stroke.points[3] = MapPoint{p0.x + cubic->x, p0.y + cubic->y};
      stroke.count = 4;
    }
  }

  // Makes the entry of every part whose instructions all lie before `instruction`, which
  // starts at `offset` of the path data (or the path data ends there).
  void finish_parts_to(std::size_t instruction, std::size_t offset) {
    while (part_ < parts_ && range(part_).end_instruction <= instruction) {
      geometry::Box box = extent_.box();
      extent_.restart();
      const CanvasRange& drawn = range(part_);
      // Each range ends at the separator before the next instruction.
      PathRange path{offset, offset};
      if (drawn.end_instruction > drawn.first_instruction) {
        path.begin = part_begin_;
        if (drawn.end_instruction == instruction) path.end = offset - 1;
      }
      if (part_ < ranges_.states.size()) {
        box = add_state(drawn, path);
      } else if (part_ == ranges_.states.size()) {
        add_start(drawn, path);
      } else {
        add_transition(drawn, path);
      }
      box.add(read_texts_to(drawn.end_text));
      everything_.add(box);
      if (part_ > ranges_.states.size()) map_.transitions.back().extent = map_box(box);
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
  geometry::Box add_state(const CanvasRange& drawn, const PathRange& path) {
    while (row_ < machine_.row_count() && (column_ >= machine_.row(row_).size() ||
                                           machine_.row(row_)[column_] == format::kNoName)) {
      if (column_ >= machine_.row(row_).size()) {
        ++row_;
        column_ = 0;
      } else {
        ++column_;
      }
    }
    if (row_ >= machine_.row_count()) return {};
    MappedState& state = map_.states.emplace_back();
    const format::NameIndex named = machine_.row(row_)[column_];
    state.name = machine_.name(named);
    state.row = row_;
    state.column = column_;
    // A state's name is anchored at its centre.
    if (drawn.end_text > drawn.first_text) {
      const TextItem& name = *text_;
      state.centre = MapPoint{scaling_.px(name.x), scaling_.py(name.y)};
    }
    state.radius = kStateRadius * factor_;
    // An accepting state's name is set in bold.
    state.accepting =
        drawn.end_text > drawn.first_text && std::holds_alternative<FinalState>(text_->extra);
    if (row_ < spans_.cells.size() && column_ < spans_.cells[row_].size()) {
      state.span = span_of(spans_.cells[row_][column_]);
    }
    state.path = path;
    state.texts = text_indices(drawn);
    // The start marker points at the last cell of its name, as transitions do.
    if (named == machine_.start) {
      if (start_state_ < map_.states.size()) map_.states[start_state_].start = false;
      start_state_ = map_.states.size() - 1;
      state.start = true;
    }
    ++column_;
    return geometry::Box{state.centre.x - state.radius, state.centre.y - state.radius,
                         state.centre.x + state.radius, state.centre.y + state.radius};
  }

  void add_start(const CanvasRange& drawn, const PathRange& path) {
    map_.start.state = machine_.name(machine_.start);
    map_.start.path = path;
    map_.start.span = span_of(spans_.start);
    map_.start.texts = text_indices(drawn);
  }

  void add_transition(const CanvasRange& drawn, const PathRange& path) {
    const std::size_t t = map_.transitions.size();
    MappedTransition& transition = map_.transitions.emplace_back();
    transition.index = t;
    transition.path = path;
    if (t < facts_.strokes.size() && facts_.strokes[t].count == 1) facts_.strokes[t].count = 0;
    if (t < machine_.transitions.size()) map_ends(machine_, machine_.transitions[t], transition);
    if (t < spans_.transitions.size()) transition.span = span_of(spans_.transitions[t]);
    transition.texts = text_indices(drawn);
  }

  const format::StateMachine& machine_;
  const DrawingRanges& ranges_;
  const format::SourceSpans& spans_;
  double factor_;
  geometry::Scaling scaling_;
  TextList::const_iterator text_;
  std::size_t parts_;
  DrawingMap& map_;
  DrawingFacts& facts_;
  std::vector<std::size_t> state_of_entry_;  // the last state of each name

  geometry::PathExtent extent_;
  geometry::Box everything_;
  std::size_t part_begin_ = 0;  // where the part being followed starts in the path data
  std::size_t instruction_ = 0;
  std::size_t part_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t start_state_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace

std::string render_mapped(Svg&& canvas, const format::StateMachine& machine,
                          const DrawingRanges& ranges, const format::SourceSpans& spans,
                          double factor, double centre, DrawingMap& map, DrawingFacts& facts) {
  Mapper mapper(machine, canvas, ranges, spans, factor, centre, map, facts);
  std::string document = render_scaled(std::move(canvas), factor, centre, centre, mapper);
  map.view_box = view_box_of(document);
  // Cell (0, 0) lies one pitch right of the canvas's origin.
  const geometry::Scaling scaling = geometry::make_scaling(factor, factor, centre, centre);
  map.grid =
      MapGrid{MapPoint{scaling.px(kPitch), scaling.py(0)}, kPitch * factor, kStateRadius * factor};
  return document;
}

void measure_mapped(Svg&& canvas, const format::StateMachine& machine, const DrawingRanges& ranges,
                    const format::SourceSpans& spans, double factor, double centre, DrawingMap& map,
                    DrawingFacts& facts) {
  Mapper mapper(machine, canvas, ranges, spans, factor, centre, map, facts);
  const geometry::Scaling scaling = geometry::make_scaling(factor, factor, centre, centre);
  // The view box as the document's opening writes it, 8 units outside the scaled bounds, and as
  // the map reads it back from there: to two decimals.
  const double min_x = scaling.px(canvas.min_x);
  const double max_x = scaling.px(canvas.max_x);
  const double min_y = scaling.py(canvas.min_y);
  const double max_y = scaling.py(canvas.max_y);
  std::string opening = "viewBox=\"";
  for (const double value : {min_x - 8, min_y - 8, (max_x - min_x) + 16, (max_y - min_y) + 16}) {
    text::append_two_decimals(opening, value);
    opening += ' ';
  }
  // Each instruction is told at its place in the list, not in a text that is never written.
  std::size_t at = 0;
  canvas.paths.consume([&](const auto& instruction) {
    mapper.instruction(geometry::PathInstruction(scaling(instruction)), at++);
  });
  mapper.path_end(at);
  map.view_box = view_box_of(opening);
  map.grid =
      MapGrid{MapPoint{scaling.px(kPitch), scaling.py(0)}, kPitch * factor, kStateRadius * factor};
}

}  // namespace quillmap::diagram
