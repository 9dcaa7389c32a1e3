// Drawing the transitions between laid-out states.
#pragma once

#include <optional>
#include <string>

#include "diagram/canvas.hpp"
#include "diagram/states.hpp"
#include "format/state_machine.hpp"

namespace quillmap::diagram {

// Draws every transition in order: a straight one as an arrow, an arc as a Bézier curve that
// bows to the side its sweep names with a label turned along it, a self-loop as a small loop
// above or below its state. The first transition that names no state stops the drawing; its
// message comes back and nothing is printed here. With `ranges`, what each transition drew and
// its ends' names are recorded there.
std::optional<std::string> draw_transitions(const format::StateMachine& machine, Svg& canvas,
                                            DrawingRanges* ranges = nullptr);

// What drawing the transitions will take: the instructions, and the bytes of the labels.
struct TransitionSurvey {
  std::size_t instructions = 0;
  std::size_t label_bytes = 0;
};
// Widens the bounds as drawing the transitions would (only a self-loop changes them), before
// anything is drawn, and says what drawing them will take. A loop on a name that is no state is
// passed over; drawing the transitions reports it.
TransitionSurvey survey_transitions(const format::StateMachine& machine, Svg& canvas);

}  // namespace quillmap::diagram
