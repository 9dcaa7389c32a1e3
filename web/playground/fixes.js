// The warnings' fixes as the playground offers them: the library decides them (each warning's
// `fixes`, verified to cure it and bring no other warning), and the page shows a button for
// each, up to a few, and makes its edits as one undo step.

// The fixes shown for a warning, the best first.
const SHOWN = 3;

export function shownFixes(warning) {
  return (warning.fixes ?? []).slice(0, SHOWN);
}

// The fix a button of the warning's stands for, or null.
export function fixOfButton(warning, button) {
  return shownFixes(warning)[Number(button?.dataset.fix)] ?? null;
}
