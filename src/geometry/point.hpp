// A position or offset in drawing units, x to the right and y downwards.
#pragma once

namespace quillmap::geometry {

struct Point {
  double x;
  double y;
};

}  // namespace quillmap::geometry
