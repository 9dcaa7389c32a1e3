// The SVG document a canvas becomes: the whole document of a drawn canvas, or written while
// the canvas is drawn, and the canvas scaled as the document scales it.
//
// The canvas takes part in the two interfaces described in geometry/path_instruction.hpp and
// geometry/transforms.hpp: `render`/`append_render` of a canvas or a text item, and the two
// scaling operations of a canvas and of a text item's extra data.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "diagram/canvas.hpp"
#include "geometry/path_instruction.hpp"

namespace quillmap::diagram {

// The angle a rotated text element is written with: reduced to (-360, 360) by the truncating
// remainder, then turned half a turn when the text would otherwise stand upside down; exactly
// 90 and 270 (and their negatives) are left as they are.
double upright_degrees(double angle);

void append_render(std::string& out, const TextItem& item);
std::string render(const TextItem& item);

// The instructions' texts joined by single spaces, as in the document's path data.
std::string render(const PathList& paths);

// The whole document on one line.
void append_render(std::string& out, const Svg& svg);
std::string render(const Svg& svg);
// render(scaled(svg, factor, cx, cy)), byte for byte, without making the scaled canvas: each
// bound, instruction and text item is scaled by the same arithmetic as it is written.
std::string render_scaled(const Svg& svg, double factor, double cx, double cy);
// The same document from a canvas that is used up as it is written: each block of its lists
// is given back once written, so the canvas and the document are never both whole. The
// canvas is empty afterwards (its bounds are kept).
std::string render_scaled(Svg&& svg, double factor, double cx, double cy);

// The document of render_scaled(std::move(canvas), factor, cx, cy), byte for byte, written
// while the canvas is drawn, for when nothing but the document is wanted. Once the canvas's
// bounds are final (every state placed and every self-loop taken in), open() writes the
// document's opening; from then on each instruction drawn onto the canvas is scaled and
// written into the path data at once instead of being kept. The text items are kept plainly
// (not packed as the canvas's list packs them, since they are read once, soon), and finish()
// writes them after the path data, giving their storage back as it goes.
// Room for the document of a canvas of that many instructions and text items, whose texts
// take that many bytes: a generous guess, so that the text is not moved while it grows (pages
// reserved but never touched take no memory). One byte more is left for the line feed that
// follows the document on standard output.
std::size_t document_capacity(std::size_t instructions, std::size_t texts, std::size_t text_bytes);

// Told of a drawing whose document is written as it is drawn: each instruction as drawn, before
// scaling, with the offset of its command letter in the path data's text; each text item as
// drawn, before scaling; and, once the drawing is done, the path data's length.
class DrawingWatch {
 public:
  virtual void instruction(const geometry::PathInstruction& drawn, std::size_t offset) = 0;
  virtual void text(const TextItem& item) = 0;
  virtual void path_end(std::size_t size) = 0;
  // Whether the steps of a run of `kind` are to be told one by one. When they need not be, a
  // run written before is put in place without them, and only its first move is told.
  virtual bool tells_steps(RunKind kind) const = 0;

 protected:
  ~DrawingWatch() = default;
};

class DrawnDocument {
 public:
  DrawnDocument(Svg& canvas, double factor, double cx, double cy);
  DrawnDocument(const DrawnDocument&) = delete;
  DrawnDocument& operator=(const DrawnDocument&) = delete;
  ~DrawnDocument();

  // `capacity` is room for the whole document, a guess: the text still grows past it. With
  // `watch`, it is told of everything drawn from then on and, in finish(), of the path data's
  // length.
  void open(std::size_t capacity, DrawingWatch* watch = nullptr);
  std::string finish();

 private:
  class PathData;
  class Texts;

  Svg& canvas_;
  double factor_, cx_, cy_;
  std::string out_;
  std::unique_ptr<PathData> path_data_;
  std::unique_ptr<Texts> texts_;
  DrawingWatch* watch_ = nullptr;
};

ExtraData scaled_independent(const ExtraData& extra, double sx, double sy, double cx, double cy);
ExtraData scaled(const ExtraData& extra, double factor, double cx, double cy);
Svg scaled_independent(const Svg& svg, double sx, double sy, double cx, double cy);
Svg scaled(const Svg& svg, double factor, double cx, double cy);

}  // namespace quillmap::diagram
