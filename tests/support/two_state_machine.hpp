// The smallest whole run: states a and b, b accepting, start a, one straight arrow a to b
// labelled "x", and the document it draws, cut where repeated transitions or another label
// would change it.
#pragma once

#include <string>
#include <string_view>

#include "support/style_sheet.hpp"

namespace quillmap::test {

constexpr std::string_view kTwoStateMachine =
    R"({"states": [["a", "b"]], "accept": ["b"], "start": "a",)"
    R"( "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x"}]})";

// Up to the path data of the a-to-b arrow.
inline const std::string kTwoStateHead =
    std::string(
        "<svg viewBox=\"24.00 -16.00 376.00 96.00\"><rect fill=\"white\" x=\"24.00\" "
        "y=\"-16.00\" width=\"100%\" height=\"100%\" />") +
    std::string(kStyleSheet) +
    "<path d=\"M 192.00 -8.00 a 5.00 5.00 0.00 0 0 0.00 80.00 a 5.00 5.00 0.00 0 0 0.00 -80.00 "
    "M 352.00 -8.00 a 5.00 5.00 0.00 0 0 0.00 80.00 a 5.00 5.00 0.00 0 0 0.00 -80.00 m 0.00 5.00 "
    "a 5.00 5.00 0.00 0 0 0.00 70.00 a 5.00 5.00 0.00 0 0 0.00 -70.00 "
    "M 77.00 32.00 l 70.00 0.00 l -10.00 10.00 m 0.00 -20.00 l 10.00 10.00";
// The path data of one a-to-b arrow, each one set off from the one before by a space.
constexpr std::string_view kTwoStateArrowPath =
    " M 237.00 32.00 l 70.00 0.00 l -10.00 10.00 m 0.00 -20.00 l 10.00 10.00";
// From the end of the path data to the first arrow label's text.
constexpr std::string_view kTwoStateMiddle =
    "\"/>"
    "<text x=\"192.00\" y=\"32.00\" class=\"state\">a</text>"
    "<text x=\"352.00\" y=\"32.00\" class=\"state final\">b</text>"
    "<text x=\"112.00\" y=\"22.00\" transform=\"rotate(0 112 22)\"></text>";
constexpr std::string_view kTwoStateLabelOpening =
    "<text x=\"272.00\" y=\"22.00\" transform=\"rotate(0 272 22)\">";
constexpr std::string_view kTwoStateLabelClosing = "</text>";
constexpr std::string_view kDocumentEnd = "</svg>";

// The document of the two-state machine whose one arrow has the label `label` (written as it
// stands, so it must need no escaping).
inline std::string two_state_document(std::string_view label = "x") {
  std::string document(kTwoStateHead);
  document += kTwoStateArrowPath;
  document += kTwoStateMiddle;
  document += kTwoStateLabelOpening;
  document += label;
  document += kTwoStateLabelClosing;
  document += kDocumentEnd;
  return document;
}

}  // namespace quillmap::test
