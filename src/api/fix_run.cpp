/*
 * Repeatedly applies a fix to the machine's text and inspects the outcome. The run's text and
 * inspection are replaced together, so the edits offered by the current warnings fit the current
 * text.
 */
#include "api/fix_run.hpp"

#include <algorithm>
#include <new>
#include <set>
#include <utility>

#include "api/fixes.hpp"
#include "api/inspecting.hpp"
#include "api/text_edits.hpp"

namespace quillmap {

namespace {

// Makes the first fix of `warning` that leads to a text not seen before; false when none does.
bool make_fix(FixRun& run, const Warning& warning, const Options& options,
              std::set<std::string>& seen) {
  for (const Fix& fix : warning.fixes) {
    std::string text = apply_edits(run.text, fix.edits);
    if (seen.contains(text)) continue;
    InspectionResult result = inspect(text, options, Warnings::Fixed);
    auto* inspection = std::get_if<Inspection>(&result);
    // A text that cannot be inspected leaves the run as it was, and the warning's next fix is
    // tried.
    if (inspection == nullptr) continue;
    run.applied.push_back(AppliedFix{warning.kind, warning.message, warning.span, fix.title});
    // `seen` takes its copy before the text is moved into the run.
    seen.insert(text);
    run.text = std::move(text);
    run.inspection = std::move(*inspection);
    return true;
  }
  return false;
}

}  // namespace

std::variant<FixRun, Failure> fix_machine(std::string_view json, const Options& options) noexcept {
  try {
    InspectionResult first = inspect(json, options, Warnings::Fixed);
    if (auto* failure = std::get_if<Failure>(&first)) return std::move(*failure);
    FixRun run{std::string(json), {}, std::move(std::get<Inspection>(first))};
    // The input counts as seen, so no fix can lead back to it.
    std::set<std::string> seen{run.text};
    for (int round = 0; round < kFixRounds; ++round) {
      // Identities are kept rather than pointers or indices, since each fix made replaces the list
      // of warnings.
      std::vector<WarningIdentity> pending;
      for (const Warning& warning : run.inspection.warnings) {
        if (!warning.fixes.empty()) pending.push_back(identity_of(warning, run.inspection.map));
      }
      bool made = false;
      for (const WarningIdentity& identity : pending) {
        const auto& warnings = run.inspection.warnings;
        const auto still = std::find_if(warnings.begin(), warnings.end(), [&](const Warning& w) {
          return identity_of(w, run.inspection.map) == identity;
        });
        // An earlier fix in this round may have cured this warning too.
        if (still == warnings.end()) continue;
        // The warning is copied: making its fix replaces the inspection it belongs to.
        const Warning warning = *still;
        // make_fix stands first so that it runs even when `made` is already true; the other way
        // round, the round would stop fixing after one success.
        made = make_fix(run, warning, options, seen) || made;
      }
      // Another round would start from the same text and find nothing to make again.
      if (!made) break;
    }
    return run;
  } catch (const std::bad_alloc&) {
    return make_failure(FailureKind::OutOfMemory, "Out of memory");
  }
}

}  // namespace quillmap
