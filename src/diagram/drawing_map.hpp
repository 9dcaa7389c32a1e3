// Where everything of a drawn machine stands in its document: each state, the start marker and
// each transition with its range of the path data, its text elements and its box, found while
// the machine is drawn.
#pragma once

#include <cstddef>
#include <limits>
#include <quillmap/quillmap.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "diagram/canvas_ranges.hpp"
#include "diagram/document.hpp"
#include "diagram/warnings.hpp"
#include "format/source_spans.hpp"
#include "format/state_machine.hpp"
#include "geometry/path_extent.hpp"
#include "geometry/transforms.hpp"

namespace quillmap::diagram {

// The root element's children before the first text element: the background rect, the style
// sheet and the path.
inline constexpr std::uint64_t kFirstTextChild = 3;

// Maps a machine while it is drawn, from what the drawing tells it (DrawingWatch): `map` gets
// every part of `machine` and `facts` what the warnings need besides. Each part's entry is made
// once the next part has begun, or the path data has ended, from the range the drawing recorded
// for it in `ranges`, which it records before the next part draws anything; `spans` says where
// the reader found each part (spans it lacks are left out of the map). The path ranges are the
// offsets told with the instructions.
class DrawingMapper final : public DrawingWatch {
 public:
  DrawingMapper(const format::StateMachine& machine, const DrawingRanges& ranges,
                const format::SourceSpans& spans, double factor, double centre, DrawingMap& map,
                DrawingFacts& facts);
  DrawingMapper(const DrawingMapper&) = delete;
  DrawingMapper& operator=(const DrawingMapper&) = delete;

  void instruction(const geometry::PathInstruction& drawn, std::size_t offset) override;
  void text(const TextItem& item) override;
  void path_end(std::size_t size) override;
  // A state's outline is not followed: its box is its circle's.
  bool tells_steps(RunKind kind) const override;

  // Once the drawing is done and its path data ended: what needs the whole drawing, and the
  // view box and grid.
  void finish(const ViewBox& view_box);

 private:
  struct PendingText {
    geometry::Box box;  // empty for a text that draws nothing
    bool final;         // set as an accepting state's name
  };

  bool recorded(std::size_t part) const;
  const CanvasRange& range(std::size_t part) const;
  template <class Kind>
  void follow_stroke(const Kind& scaled);
  void finish_parts_to(std::size_t instruction, std::size_t offset);
  geometry::Box texts_to(std::size_t end);
  geometry::Box add_state(const CanvasRange& drawn, const PathRange& path);
  void add_start(const CanvasRange& drawn, const PathRange& path);
  void add_transition(const CanvasRange& drawn, const PathRange& path);

  const format::StateMachine& machine_;
  const DrawingRanges& ranges_;
  const format::SourceSpans& spans_;
  double factor_;
  geometry::Scaling scaling_;
  std::size_t states_;  // the parts that are named cells, first
  std::size_t parts_;
  DrawingMap& map_;
  DrawingFacts& facts_;

  geometry::PathExtent extent_;
  geometry::Box everything_;
  std::vector<PendingText> pending_;  // mapped texts not yet given to their part
  std::size_t texts_done_ = 0;        // texts given to their parts
  std::size_t part_begin_ = 0;        // where the part being followed starts in the path data
  std::size_t step_ = 0;              // its instructions told so far
  bool begun_ = false;
  std::size_t instruction_ = 0;
  std::size_t part_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t start_state_ = std::numeric_limits<std::size_t>::max();
};

// The four numbers of the root element's viewBox attribute, read back from a document.
ViewBox document_view_box(std::string_view document);
// The view box of the document that `canvas`, scaled by `factor` about (`centre`, `centre`), would
// have, as document_view_box would read it back, for a drawing that writes no document.
ViewBox measured_view_box(const Svg& canvas, double factor, double centre);

// Takes a drawing's instructions and text items in place of the canvas's lists and tells them to
// `watch`, writing no document: an instruction's offset is its place among those drawn, and every
// run's steps are told. From construction until end(), which tells the watch the path has ended.
class MeasuredDrawing final : public PathSink, public TextSink {
 public:
  MeasuredDrawing(Svg& canvas, DrawingWatch& watch);
  MeasuredDrawing(const MeasuredDrawing&) = delete;
  MeasuredDrawing& operator=(const MeasuredDrawing&) = delete;
  ~MeasuredDrawing();

  void take(const geometry::PathInstruction& instruction) override;
  void take(const geometry::MoveTo& instruction) override;
  void take(const geometry::LineBy& instruction) override;
  void take(const geometry::CubicBy& instruction) override;
  bool start_run(RunKind, double) override { return false; }
  void end_run() override {}
  void take(const TextItem& item) override;

  void end();

 private:
  Svg& canvas_;
  DrawingWatch& watch_;
  std::size_t told_ = 0;
};

}  // namespace quillmap::diagram
