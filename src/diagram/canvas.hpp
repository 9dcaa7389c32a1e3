// The drawing canvas: the path instructions and text items a drawing puts down, with the
// bounds they widen, and the primitives the states and transitions are drawn with. The
// document it becomes is written by diagram/document.hpp.
#pragma once

#include <string_view>

#include "diagram/canvas_lists.hpp"
#include "diagram/system.hpp"
#include "geometry/path_instruction.hpp"
#include "geometry/trigonometry.hpp"

namespace quillmap::diagram {

struct Svg {
  Svg() = default;
  explicit Svg(const System& system)
      : paths(system.large_blocks), texts(system.large_blocks), system_(system) {}

  // The bounds start at the origin and only ever widen, so they always take it in.
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  PathList paths;
  TextList texts;

  const System& system() const { return system_; }

 private:
  System system_;
};

// The smaller / larger of a bound and a value; when either is NaN the other is the result, so a
// NaN coordinate never poisons the bounds and a NaN bound is replaced by the first real value.
double smaller(double bound, double value);
double larger(double bound, double value);

// A straight arrow from (x1, y1) towards (x2, y2): the shaft runs between the points 9 units in
// from both ends, the open head sits at the end, and the label sits 2 units to the left of the
// middle, turned along the shaft. The bounds are left alone.
void arrow(Svg& svg, double x1, double y1, double x2, double y2, std::string_view label);
// The open head of an arrow whose shaft ends at the pen, pointing along `angle` (radians): a
// stroke back to either side of the point.
void arrow_head(Svg& svg, double angle);
// The direction a quarter turn to the left of `angle` on the page, where y grows downwards:
// the side of a shaft that labels are measured from.
geometry::SineCosine left_of(double angle);

}  // namespace quillmap::diagram
