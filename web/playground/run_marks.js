// The marks a run leaves on the shown picture: the states it is in (their names and circles),
// the states the last symbol was read in, the transitions just taken, and those that may be
// taken next. Each is a path over the picture in the page's overlay, so the document itself is
// never changed but for a class on the current states' names.

const SVG = 'http://www.w3.org/2000/svg';
const KINDS = ['qm-active', 'qm-before', 'qm-taken', 'qm-leaving'];

// The path data of the shown document, which the map's ranges index.
export function pathDataOf(svg) {
  const begin = svg.indexOf(' d="') + 4;
  return svg.slice(begin, svg.indexOf('"', begin));
}

export function clearRunMarks(page) {
  const svg = page.shownSvg();
  if (svg === null) return;
  for (const text of svg.querySelectorAll(':scope > text.qm-active')) text.classList.remove('qm-active');
  const selector = KINDS.map((kind) => `:scope > g[data-qm-overlay] > .${kind}`).join(', ');
  for (const mark of svg.querySelectorAll(selector)) mark.remove();
}

function overlayPath(page, className, d) {
  if (d === '') return;
  const path = document.createElementNS(SVG, 'path');
  path.setAttribute('class', className);
  path.setAttribute('d', d);
  page.overlay().append(path);
}

// Marks `marks` ({ after, before, taken, leaving }: state and transition indices) on the picture
// of `inspection`, whose path data is `pathData`.
export function markRun(page, inspection, pathData, marks) {
  clearRunMarks(page);
  const svg = page.shownSvg();
  if (svg === null) return;
  const { map } = inspection;
  const slice = ({ begin, end }) => pathData.slice(begin, end);
  for (const k of marks.after) {
    for (const index of map.states[k].texts) svg.children[index]?.classList.add('qm-active');
  }
  const shownAfter = new Set(marks.after);
  overlayPath(page, 'qm-leaving', marks.leaving.map((t) => slice(map.transitions[t].path)).join(' '));
  overlayPath(page, 'qm-taken', marks.taken.map((t) => slice(map.transitions[t].path)).join(' '));
  overlayPath(page, 'qm-before', marks.before.filter((k) => !shownAfter.has(k))
    .map((k) => slice(map.states[k].path)).join(' '));
  overlayPath(page, 'qm-active', marks.after.map((k) => slice(map.states[k].path)).join(' '));
}
