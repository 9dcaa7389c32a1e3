// The fixes of a machine's warnings, decided here for every surface: each candidate edit that
// fits a warning's kind is made in the text, and the machine drawn again; it is kept only when
// that warning is gone and no warning has come that was not there before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <quillmap/vocabulary.hpp>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmap {

// Each candidate costs an inspection of the whole machine, so an inspection verifies at most
// this many, and fewer for a large text: as many as take kVerifiedBytes of text in all, and
// never fewer than kLeastVerified. A machine of more than kVerifiedBytes is so drawn at most
// twice over, and only when a warning has a candidate. Candidates past that are left
// unverified, and their warnings keep the advice that needs no fix.
inline constexpr std::size_t kMostVerified = 64;
inline constexpr std::size_t kLeastVerified = 1;
inline constexpr std::size_t kVerifiedBytes = std::size_t{1} << 18;

// Gives the warnings of `inspection` (of `json`, with `options`) their verified fixes, the best
// first, and names the best one in the advice of a message that has a fix.
void add_fixes(std::string_view json, const Options& options, Inspection& inspection);

// What a warning is about, compared across two inspections of a machine that an edit changed:
// its kind, its transitions (which no fix adds, removes or reorders) and its states by name (a
// moved state keeps its name, not its index).
struct WarningIdentity {
  WarningKind kind = WarningKind::NameOverflow;
  std::vector<std::uint64_t> transitions;
  std::vector<std::string> states;  // sorted

  bool operator==(const WarningIdentity&) const = default;
  bool operator<(const WarningIdentity& other) const;
};

WarningIdentity identity_of(const Warning& warning, const DrawingMap& map);

// Whether `after`, a warning of the edited machine, is one that `before` (sorted) did not have.
// Of the warnings about transitions drawn together, on one path or with their labels over one
// another, one about part of what one of its kind was about is not new: two of three
// transitions still drawn on one path are what remains of the warning about the three. An
// arrow that still passes through one of the two states it passed through is a new warning.
bool is_new(const WarningIdentity& after, const std::vector<WarningIdentity>& before);

// The warnings of one inspection, looked up by identity without copying a name: each is
// found through a hash of its identity and confirmed against the names in its map. The
// warnings and the map are borrowed, and their kinds, transitions and states must not change
// while this is in use.
class KnownWarnings {
 public:
  KnownWarnings(const std::vector<Warning>& warnings, const DrawingMap& map);

  // The index of the first known warning with the identity of `warning` (of `map`), or none.
  std::optional<std::size_t> find(const Warning& warning, const DrawingMap& map) const;
  // As is_new above, for a warning found or not by find().
  bool is_new(const Warning& warning, const DrawingMap& map, bool found) const;

 private:
  const std::vector<Warning>& warnings_;
  const DrawingMap& map_;
  std::vector<std::pair<std::uint64_t, std::size_t>> hashes_;  // (hash, index), sorted
  // The identities of the kinds that a part of one of them may stand for, sorted.
  std::vector<WarningIdentity> drawn_together_;
};

}  // namespace quillmap
