// Which instructions and text items of the canvas each drawn thing put there, for a drawing
// that is to be mapped. The plain drawing records nothing.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "diagram/canvas.hpp"

namespace quillmap::diagram {

// Positions [first, end) in the canvas's path list and text list, counting what was sent past
// the lists as well as what they keep.
struct CanvasRange {
  std::size_t first_instruction = 0;
  std::size_t end_instruction = 0;
  std::size_t first_text = 0;
  std::size_t end_text = 0;
};

// Every thing the drawing draws, in the order it draws them: the named cells in grid order,
// the start marker, the transitions.
// Besides, which entry of the table of names each named cell and each transition's ends came
// to, so that the map knows which state a name stands for without looking it up again.
struct DrawingRanges {
  std::vector<CanvasRange> states;
  CanvasRange start;
  bool start_drawn = false;  // whether `start` is recorded yet
  std::vector<CanvasRange> transitions;
  std::vector<std::size_t> state_entries;                      // for each named cell
  std::vector<std::array<std::size_t, 2>> transition_entries;  // from and to; a loop's twice
  std::size_t entries = 0;                                     // how many distinct names
};

// A range that starts where the canvas's lists now end.
inline CanvasRange range_from(const Svg& canvas) {
  return CanvasRange{canvas.paths.drawn(), canvas.paths.drawn(), canvas.texts.drawn(),
                     canvas.texts.drawn()};
}

// The range, closed where the canvas's lists now end.
inline CanvasRange range_to(CanvasRange range, const Svg& canvas) {
  range.end_instruction = canvas.paths.drawn();
  range.end_text = canvas.texts.drawn();
  return range;
}

}  // namespace quillmap::diagram
