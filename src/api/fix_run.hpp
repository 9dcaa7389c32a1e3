// Fixing a machine as `quillmap-check --fix` does, decided here for the native checker and the
// JavaScript one alike: the first fix of each warning that has one is made, the machine drawn
// again, and so on while fixes remain, for a few rounds at most.
#pragma once

#include <optional>
#include <quillmap/vocabulary.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmap {

// A fix that was made: the warning it cured, as the text before it had it, and its title.
struct AppliedFix {
  WarningKind kind = WarningKind::NameOverflow;
  std::string message;
  std::optional<Span> span;  // in the text the fix was made in
  std::string title;
};

struct FixRun {
  std::string text;  // the machine with the fixes made; the input when none was
  std::vector<AppliedFix> applied;
  Inspection inspection;  // of `text`
};

// A round makes the first fix of every warning of the machine as it then stands, each on the
// text the one before it left and only while that warning remains; a fix whose text has been
// the machine's before (one that would undo an earlier fix) is passed over for the warning's
// next. Rounds go on while a round made a fix, kFixRounds at most.
inline constexpr int kFixRounds = 4;

std::variant<FixRun, Failure> fix_machine(std::string_view json, const Options& options) noexcept;

}  // namespace quillmap
