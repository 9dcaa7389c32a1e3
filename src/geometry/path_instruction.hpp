// Path commands as values, and their path-data text.
//
// The "renderable" interface of the drawing is the overload set of `render` (a new string) and
// `append_render` (into a caller's string, which is how the document is built without a string
// per number). It covers one instruction, a run of instructions (texts joined by one space) and,
// in diagram/canvas.hpp and diagram/document.hpp, the canvas and its document. The "transformable"
// interface lives in geometry/transforms.hpp.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "text/number_text.hpp"

namespace quillmap::geometry {

// Upper-case letters take absolute coordinates, lower-case ones offsets from the current point.
struct MoveTo {
  double x, y;
};
struct MoveBy {
  double x, y;
};
struct LineTo {
  double x, y;
};
struct LineBy {
  double x, y;
};
struct VerticalTo {
  double y;
};
struct VerticalBy {
  double y;
};
struct HorizontalTo {
  double x;
};
struct HorizontalBy {
  double x;
};
struct CubicTo {
  double x1, y1, x2, y2, x, y;
};
struct CubicBy {
  double x1, y1, x2, y2, x, y;
};
struct SmoothCubicTo {
  double x2, y2, x, y;
};
struct SmoothCubicBy {
  double x2, y2, x, y;
};
struct QuadraticTo {
  double x1, y1, x, y;
};
struct QuadraticBy {
  double x1, y1, x, y;
};
struct SmoothQuadraticTo {
  double x, y;
};
struct SmoothQuadraticBy {
  double x, y;
};
// x_axis_rotation is in degrees.
struct ArcTo {
  double rx, ry, x_axis_rotation;
  bool large_arc_flag, sweep_flag;
  double x, y;
};
struct ArcBy {
  double rx, ry, x_axis_rotation;
  bool large_arc_flag, sweep_flag;
  double x, y;
};
struct ClosePath {};

using PathInstruction =
    std::variant<MoveTo, MoveBy, LineTo, LineBy, VerticalTo, VerticalBy, HorizontalTo, HorizontalBy,
                 CubicTo, CubicBy, SmoothCubicTo, SmoothCubicBy, QuadraticTo, QuadraticBy,
                 SmoothQuadraticTo, SmoothQuadraticBy, ArcTo, ArcBy, ClosePath>;

// A letter, at most seven fields with their spaces.
inline constexpr std::size_t kInstructionTextCapacity = 1 + 7 * (1 + text::kNumberTextCapacity);

// "{letter} {field} {field} ...": numbers with two decimals, flags as "1" or "0", "Z" alone.
void append_render(std::string& out, const PathInstruction& instruction);
// The same text written into a buffer with room for kInstructionTextCapacity bytes; returns
// its end. The document is built from these, one string append per instruction.
char* write_render(char* out, const PathInstruction& instruction);
// The same for an instruction whose kind is known.
char* write_render(char* out, const MoveTo& instruction);
char* write_render(char* out, const MoveBy& instruction);
char* write_render(char* out, const LineTo& instruction);
char* write_render(char* out, const LineBy& instruction);
char* write_render(char* out, const VerticalTo& instruction);
char* write_render(char* out, const VerticalBy& instruction);
char* write_render(char* out, const HorizontalTo& instruction);
char* write_render(char* out, const HorizontalBy& instruction);
char* write_render(char* out, const CubicTo& instruction);
char* write_render(char* out, const CubicBy& instruction);
char* write_render(char* out, const SmoothCubicTo& instruction);
char* write_render(char* out, const SmoothCubicBy& instruction);
char* write_render(char* out, const QuadraticTo& instruction);
char* write_render(char* out, const QuadraticBy& instruction);
char* write_render(char* out, const SmoothQuadraticTo& instruction);
char* write_render(char* out, const SmoothQuadraticBy& instruction);
char* write_render(char* out, const ArcTo& instruction);
char* write_render(char* out, const ArcBy& instruction);
char* write_render(char* out, const ClosePath& instruction);
std::string render(const PathInstruction& instruction);

// Appends the texts of the instructions it is given, one by one, joined by single spaces: the
// path data of the document. It takes an instruction of a known kind as well as a variant, so
// a list that hands out kinds is written without making a variant of each.
class PathDataWriter {
 public:
  explicit PathDataWriter(std::string& out) : out_(out) {}

  template <class Instruction>
  void operator()(const Instruction& instruction) {
    char* end = buffer_;
    if (!first_) *end++ = ' ';
    first_ = false;
    out_.append(buffer_, static_cast<std::size_t>(write_render(end, instruction) - buffer_));
  }

 private:
  std::string& out_;
  bool first_ = true;
  char buffer_[1 + kInstructionTextCapacity];
};

// The instructions' texts joined by single spaces; an empty run gives the empty text.
void append_render(std::string& out, std::span<const PathInstruction> instructions);
std::string render(std::span<const PathInstruction> instructions);
inline std::string render(const std::vector<PathInstruction>& instructions) {
  return render(std::span<const PathInstruction>(instructions));
}

}  // namespace quillmap::geometry
