#include "diagram/drawing_map.hpp"

#include <limits>
#include <type_traits>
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

bool is_final(const TextItem& item) {
  return std::holds_alternative<FinalState>(item.extra);
}

}  // namespace

DrawingMapper::DrawingMapper(const format::StateMachine& machine, const DrawingRanges& ranges,
                             const format::SourceSpans& spans, double factor, double centre,
                             DrawingMap& map, DrawingFacts& facts)
    : machine_(machine),
      ranges_(ranges),
      spans_(spans),
      factor_(factor),
      scaling_(geometry::make_scaling(factor, factor, centre, centre)),
      states_(machine.named_cell_count),
      parts_(machine.named_cell_count + 1 + machine.transitions.size()),
      map_(map),
      facts_(facts) {
  map_.states.reserve(states_);
  map_.transitions.reserve(machine.transitions.size());
  map_.texts.reserve(parts_);
  facts_.strokes.resize(machine.transitions.size());
}

void DrawingMapper::instruction(const geometry::PathInstruction& drawn, std::size_t offset) {
  finish_parts_to(instruction_, offset);
  if (!begun_) {
    part_begin_ = offset;
    step_ = 0;
    begun_ = true;
  }
  // A state's outline is its circle, whose box its centre and radius give; only the arrows and
  // loops are followed.
  if (part_ >= states_ && part_ < parts_) {
    std::visit(
        [this](const auto& kind) {
          const auto scaled = scaling_(kind);
          extent_(scaled);
          if (part_ > states_) follow_stroke(scaled);
        },
        drawn);
  }
  ++step_;
  ++instruction_;
}

void DrawingMapper::text(const TextItem& item) {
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
  pending_.push_back(PendingText{box, is_final(item)});
}

void DrawingMapper::path_end(std::size_t size) {
  finish_parts_to(std::numeric_limits<std::size_t>::max(), size);
  map_.extent = map_box(everything_);
}

bool DrawingMapper::tells_steps(RunKind kind) const {
  return kind != RunKind::StateOutline;
}

void DrawingMapper::finish(const ViewBox& view_box) {
  std::vector<std::size_t> state_of_entry(ranges_.entries);
  for (std::size_t s = 0; s < ranges_.state_entries.size(); ++s) {
    state_of_entry[ranges_.state_entries[s]] = s;  // the last cell of a name wins
  }
  facts_.kept.reserve(ranges_.state_entries.size());
  for (const std::size_t entry : ranges_.state_entries) {
    facts_.kept.push_back(state_of_entry[entry]);
  }
  facts_.ends.reserve(ranges_.transition_entries.size());
  for (const auto& [from, to] : ranges_.transition_entries) {
    facts_.ends.push_back({state_of_entry[from], state_of_entry[to]});
  }
  map_.view_box = view_box;
  // Cell (0, 0) lies one pitch right of the canvas's origin.
  map_.grid = MapGrid{MapPoint{scaling_.px(kPitch), scaling_.py(0)}, kPitch * factor_,
                      kStateRadius * factor_};
}

ViewBox document_view_box(std::string_view document) {
  return view_box_of(document);
}

ViewBox measured_view_box(const Svg& canvas, double factor, double centre) {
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
  return view_box_of(opening);
}

bool DrawingMapper::recorded(std::size_t part) const {
  if (part < states_) return part < ranges_.states.size();
  if (part == states_) return ranges_.start_drawn;
  return part - states_ - 1 < ranges_.transitions.size();
}

const CanvasRange& DrawingMapper::range(std::size_t part) const {
  if (part < states_) return ranges_.states[part];
  if (part == states_) return ranges_.start;
  return ranges_.transitions[part - states_ - 1];
}

// A straight arrow's or an arc's stroke: an absolute move, then a relative line or cubic.
template <class Kind>
void DrawingMapper::follow_stroke(const Kind& scaled) {
  const std::size_t t = part_ - states_ - 1;
  Stroke& stroke = facts_.strokes[t];
  if (step_ == 0) {
    if constexpr (std::is_same_v<Kind, geometry::MoveTo>) {
      stroke.points[0] = MapPoint{scaled.x, scaled.y};
      stroke.count = 1;  // begun
    }
    return;
  }
  if (step_ != 1 || stroke.count != 1) return;
  stroke.count = 0;
  const MapPoint p0 = stroke.points[0];
  if constexpr (std::is_same_v<Kind, geometry::LineBy>) {
    stroke.points[1] = MapPoint{p0.x + scaled.x, p0.y + scaled.y};
    stroke.count = 2;
  } else if constexpr (std::is_same_v<Kind, geometry::CubicBy>) {
    stroke.points[1] = MapPoint{p0.x + scaled.x1, p0.y + scaled.y1};
    stroke.points[2] = MapPoint{p0.x + scaled.x2, p0.y + scaled.y2};
    stroke.points[3] = MapPoint{p0.x + scaled.x, p0.y + scaled.y};
    stroke.count = 4;
  }
}

// Makes the entry of every part whose instructions all lie before `instruction`, which starts at
// `offset` of the path data (or the path data ends there). A part is known to be done once the
// drawing has recorded its range, which it does before the next part draws anything.
void DrawingMapper::finish_parts_to(std::size_t instruction, std::size_t offset) {
  while (part_ < parts_ && recorded(part_) && range(part_).end_instruction <= instruction) {
    geometry::Box box = extent_.box();
    extent_.restart();
    const CanvasRange& drawn = range(part_);
    // Each range ends at the separator before the next instruction.
    PathRange path{offset, offset};
    if (drawn.end_instruction > drawn.first_instruction) {
      path.begin = part_begin_;
      if (drawn.end_instruction == instruction) path.end = offset - 1;
    }
    if (part_ < states_) {
      box = add_state(drawn, path);
    } else if (part_ == states_) {
      add_start(drawn, path);
    } else {
      add_transition(drawn, path);
    }
    box.add(texts_to(drawn.end_text));
    everything_.add(box);
    if (part_ > states_) map_.transitions.back().extent = map_box(box);
    ++part_;
    begun_ = false;
  }
}

// The box of the texts up to `end` that draw something, each mapped as it was drawn.
geometry::Box DrawingMapper::texts_to(std::size_t end) {
  geometry::Box drawn;
  std::size_t taken = 0;
  while (taken < pending_.size() && texts_done_ + taken < end) drawn.add(pending_[taken++].box);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
  texts_done_ += taken;
  return drawn;
}

// The states are the named cells in grid order.
geometry::Box DrawingMapper::add_state(const CanvasRange& drawn, const PathRange& path) {
  while (row_ < machine_.row_count() &&
         (column_ >= machine_.row(row_).size() || machine_.row(row_)[column_] == format::kNoName)) {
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
  // A state's name is anchored at its centre, and an accepting state's is set in bold.
  const bool named_text = drawn.end_text > drawn.first_text && !pending_.empty();
  if (named_text) state.centre = map_.texts[texts_done_].anchor;
  state.radius = kStateRadius * factor_;
  state.accepting = named_text && pending_.front().final;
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

void DrawingMapper::add_start(const CanvasRange& drawn, const PathRange& path) {
  map_.start.state = machine_.name(machine_.start);
  map_.start.path = path;
  map_.start.span = span_of(spans_.start);
  map_.start.texts = text_indices(drawn);
}

void DrawingMapper::add_transition(const CanvasRange& drawn, const PathRange& path) {
  const std::size_t t = map_.transitions.size();
  MappedTransition& transition = map_.transitions.emplace_back();
  transition.index = t;
  transition.path = path;
  if (t < facts_.strokes.size() && facts_.strokes[t].count == 1) facts_.strokes[t].count = 0;
  if (t < machine_.transitions.size()) map_ends(machine_, machine_.transitions[t], transition);
  if (t < spans_.transitions.size()) transition.span = span_of(spans_.transitions[t]);
  transition.texts = text_indices(drawn);
}

MeasuredDrawing::MeasuredDrawing(Svg& canvas, DrawingWatch& watch)
    : canvas_(canvas), watch_(watch) {
  canvas_.paths.send_to(this);
  canvas_.texts.send_to(this);
}

MeasuredDrawing::~MeasuredDrawing() {
  canvas_.paths.send_to(nullptr);
  canvas_.texts.send_to(nullptr);
}

void MeasuredDrawing::take(const geometry::PathInstruction& instruction) {
  watch_.instruction(instruction, told_++);
}
void MeasuredDrawing::take(const geometry::MoveTo& instruction) {
  watch_.instruction(instruction, told_++);
}
void MeasuredDrawing::take(const geometry::LineBy& instruction) {
  watch_.instruction(instruction, told_++);
}
void MeasuredDrawing::take(const geometry::CubicBy& instruction) {
  watch_.instruction(instruction, told_++);
}
void MeasuredDrawing::take(const TextItem& item) {
  watch_.text(item);
}

void MeasuredDrawing::end() {
  canvas_.paths.send_to(nullptr);
  canvas_.texts.send_to(nullptr);
  watch_.path_end(told_);
}

}  // namespace quillmap::diagram
