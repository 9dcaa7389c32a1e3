// Linking the picture and the text both ways, and the reader's faults and the drawing's
// warnings shown where they are.
//
// Pointing at a state, a transition or the start arrow in the picture highlights it there and
// marks its source in the editor; a click selects the source. Moving the caret in the editor
// chooses the part whose source holds it. Highlights are paths in the page's overlay, made from
// the part's own runs of the document's path data, and classes on its texts: `qm-hover` for what
// is pointed at, `qm-selected` for what is chosen. The document string itself is never touched,
// so what is downloaded or copied carries none of it.
//
// Where a part is, is read from the map rather than from the document's one path: a state is
// its circle; a transition is its label's box or a stroke a few pixels wide along its run.

import { fixOfButton, shownFixes } from './fixes.js';
import { partAt as partUnder, pathDataOf, strokeTest } from './hit_test.js';

const SVG = 'http://www.w3.org/2000/svg';
// How near the pointer must come to a transition's line, in screen pixels.
const REACH = 6;
// The most warnings the list shows; a large machine may have thousands.
const MAX_WARNINGS = 100;
// The most lines of a long span the editor marks.
const MAX_MARKED_LINES = 200;

export function attachLinking(page) {
  // What the linking's parts share: the page's elements, what is pointed at (in the picture or
  // in the warnings' list: parts, and a span to mark in the editor), the shown elements the
  // highlights have classed (to unclass them again), and the warnings the list shows, as a key
  // to tell a changed list from the same one.
  const link = {
    page,
    spec: page.spec,
    diagram: page.diagram,
    marks: document.getElementById('source-marks'),
    list: document.getElementById('warnings'),
    selectFault: document.getElementById('error-select'),
    hovered: { parts: [], span: null },
    classed: [],
    listed: null,
    measure: null,
    onStroke: strokeTest(page),
  };
  followPointer(link);
  followCaret(link);
  followWarnings(link);
  // The reader's fault: the button that selects its span.
  link.selectFault.addEventListener('click', () => page.select(page.failure?.error.span ?? null));
  page.onSelected(() => paint(link));
  page.onDrawn(() => drawn(link));
}

const partOf = (map, { kind, index }) => (kind === 'state' ? map.states[index]
  : kind === 'transition' ? map.transitions[index] : kind === 'start' ? map.start : undefined);

// ---------------------------------------------------------------------------------------------
// Highlights in the picture.
// ---------------------------------------------------------------------------------------------
function paint(link) {
  const { page } = link;
  for (const element of link.classed) element.classList.remove('qm-hover', 'qm-selected');
  link.classed = [];
  const svg = page.shownSvg();
  const drawnOver = svg?.querySelector(':scope > g[data-qm-overlay]');
  for (const old of drawnOver?.querySelectorAll(':scope > .qm-link-hover, :scope > .qm-link-selected') ?? []) {
    old.remove();
  }
  const inspection = page.inspection;
  if (inspection === null || page.failure !== null || svg === null) return;
  if (page.selected === null && link.hovered.parts.length === 0) return;
  const layer = page.overlay();
  const d = pathDataOf(inspection);
  const draw = (item, name, path) => {
    const part = item && partOf(inspection.map, item);
    if (!part) return;
    const highlight = document.createElementNS(SVG, 'path');
    highlight.setAttribute('d', d.slice(part.path.begin, part.path.end));
    highlight.setAttribute('class', path);
    layer.append(highlight);
    for (const index of part.texts) {
      const text = svg.children[index];
      if (text?.localName !== 'text') continue;
      text.classList.add(name);
      link.classed.push(text);
    }
  };
  draw(page.selected, 'qm-selected', 'qm-link-selected');
  for (const item of link.hovered.parts) draw(item, 'qm-hover', 'qm-link-hover');
}

// ---------------------------------------------------------------------------------------------
// The source marked in the editor: boxes over the span's stretch of each line, laid over the
// textarea, which cannot colour part of its text.
// ---------------------------------------------------------------------------------------------
function widthOf(link, line) {
  link.measure ??= document.createElement('canvas').getContext('2d');
  const style = getComputedStyle(link.spec);
  link.measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const tab = Number(style.tabSize) || 8;
  let expanded = '';
  for (const c of line) expanded += c === '\t' ? ' '.repeat(tab - (expanded.length % tab)) : c;
  return link.measure.measureText(expanded).width;
}

function paintMarks(link) {
  const { spec, marks } = link;
  marks.replaceChildren();
  const span = link.hovered.span;
  const text = spec.value;
  if (span === null || link.page.inspection?.text !== text || span.end > text.length) return;
  const style = getComputedStyle(spec);
  const height = parseFloat(style.lineHeight) || 18;
  const padLeft = parseFloat(style.paddingLeft) || 0;
  const padTop = parseFloat(style.paddingTop) || 0;
  marks.style.left = `${spec.offsetLeft + spec.clientLeft}px`;
  marks.style.top = `${spec.offsetTop + spec.clientTop}px`;
  marks.style.width = `${spec.clientWidth}px`;
  marks.style.height = `${spec.clientHeight}px`;
  let line = 0;
  for (let at = text.indexOf('\n'); at >= 0 && at < span.begin; at = text.indexOf('\n', at + 1)) ++line;
  let start = text.lastIndexOf('\n', span.begin - 1) + 1;
  let from = span.begin;
  for (let n = 0; n < MAX_MARKED_LINES; ++n, ++line) {
    const lineEnd = text.indexOf('\n', from);
    const to = Math.min(span.end, lineEnd < 0 ? text.length : lineEnd);
    const top = padTop + line * height - spec.scrollTop;
    if (top > spec.clientHeight) break;
    if (top + height >= 0 && to > from) {
      const left = padLeft + widthOf(link, text.slice(start, from)) - spec.scrollLeft;
      const box = document.createElement('span');
      box.style.cssText = `left:${left}px;top:${top}px;height:${height}px;`
        + `width:${widthOf(link, text.slice(start, to)) - widthOf(link, text.slice(start, from))}px`;
      marks.append(box);
    }
    if (lineEnd < 0 || lineEnd >= span.end) break;
    start = from = lineEnd + 1;
  }
}

function point(link, parts, span) {
  link.hovered = { parts, span };
  paint(link);
  paintMarks(link);
}

// ---------------------------------------------------------------------------------------------
// The picture: what the pointer is on.
// ---------------------------------------------------------------------------------------------

// The part under the client point (x, y), or null.
function partAt(link, x, y) {
  const { page } = link;
  const inspection = page.inspection;
  const svg = page.shownSvg();
  if (inspection === null || page.failure !== null || svg === null) return null;
  const screen = svg.getScreenCTM();
  if (screen === null) return null;
  const p = new DOMPoint(x, y).matrixTransform(screen.inverse());
  const reach = REACH / (Math.hypot(screen.a, screen.b) || 1);
  return partUnder(inspection.map, p, { reach, onStroke: link.onStroke(p) });
}

const spanOf = (page, item) => (item && page.inspection ? partOf(page.inspection.map, item)?.span ?? null : null);

function followPointer(link) {
  const { page, diagram } = link;
  let pointer = null;
  let pointerFrame = 0;
  diagram.addEventListener('pointermove', (event) => {
    pointer = { x: event.clientX, y: event.clientY };
    if (pointerFrame !== 0) return;
    pointerFrame = requestAnimationFrame(() => {
      pointerFrame = 0;
      if (pointer === null) return;
      const item = partAt(link, pointer.x, pointer.y);
      diagram.classList.toggle('qm-link-pointing', item !== null);
      const [now, ...more] = link.hovered.parts;
      const same = item === null ? now === undefined
        : more.length === 0 && now?.kind === item.kind && now?.index === item.index;
      if (!same) point(link, item === null ? [] : [item], spanOf(page, item));
    });
  });
  diagram.addEventListener('pointerleave', () => {
    pointer = null;
    diagram.classList.remove('qm-link-pointing');
    point(link, [], null);
  });
  diagram.addEventListener('click', (event) => {
    if (page.simulating || page.dragging) return;
    const item = partAt(link, event.clientX, event.clientY);
    page.setSelected(item);
    if (item !== null) page.select(spanOf(page, item), { focus: false });
  });
}

// ---------------------------------------------------------------------------------------------
// The editor: the part whose source holds the caret, the innermost where spans nest.
// ---------------------------------------------------------------------------------------------
function partAtCaret({ page, spec }) {
  const inspection = page.inspection;
  if (inspection === null || page.failure !== null || inspection.text !== spec.value) return undefined;
  const caret = spec.selectionStart;
  let found = null;
  let size = Infinity;
  const consider = (span, item) => {
    if (span && span.begin <= caret && caret <= span.end && span.end - span.begin < size) {
      size = span.end - span.begin;
      found = item;
    }
  };
  inspection.map.states.forEach((state, index) => consider(state.span, { kind: 'state', index }));
  inspection.map.transitions.forEach((t, index) => consider(t.span, { kind: 'transition', index }));
  consider(inspection.map.start.span, { kind: 'start' });
  return found;
}

function followCaret(link) {
  const { page, spec } = link;
  const follow = () => {
    if (document.activeElement !== spec) return;
    const item = partAtCaret(link);
    if (item !== undefined) page.setSelected(item);
  };
  document.addEventListener('selectionchange', follow);
  for (const type of ['select', 'keyup', 'mouseup', 'focus']) spec.addEventListener(type, follow);
  spec.addEventListener('scroll', () => paintMarks(link));
  spec.addEventListener('input', () => {
    if (link.hovered.span !== null) point(link, link.hovered.parts, null);
  });
  new ResizeObserver(() => paintMarks(link)).observe(spec);
}

// ---------------------------------------------------------------------------------------------
// The warnings, under the picture.
// ---------------------------------------------------------------------------------------------
function warningParts(warning) {
  return [...warning.states.map((index) => ({ kind: 'state', index })),
          ...warning.transitions.map((index) => ({ kind: 'transition', index }))];
}

function warningItem(warning, index) {
  const item = document.createElement('li');
  item.tabIndex = 0;
  item.dataset.index = String(index);
  const kind = document.createElement('span');
  kind.className = 'kind';
  kind.textContent = warning.kind;
  item.append(kind, ` ${warning.message}`);
  shownFixes(warning).forEach((fix, f) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'fix';
    button.dataset.fix = String(f);
    button.textContent = fix.title;
    item.append(' ', button);
  });
  return item;
}

function listWarnings(link) {
  const { page, list } = link;
  const inspection = page.inspection;
  const failed = page.failure !== null;
  list.classList.toggle('stale', failed);
  for (const button of list.querySelectorAll('button')) button.disabled = failed;
  if (failed) return;
  const warnings = inspection?.warnings ?? [];
  const key = JSON.stringify(warnings.map(({ kind, message, states, transitions, fixes }) =>
    [kind, message, states, transitions, fixes.map(({ title }) => title)]));
  if (key === link.listed) return;
  link.listed = key;
  const shown = warnings.slice(0, MAX_WARNINGS);
  const items = shown.map(warningItem);
  if (warnings.length > shown.length) {
    const more = document.createElement('li');
    more.className = 'more';
    more.textContent = `and ${(warnings.length - shown.length).toLocaleString('en-US')} more`;
    items.push(more);
  }
  list.replaceChildren(...items);
}

function followWarnings(link) {
  const { page, spec, list } = link;
  // The warning an event in the list is about, from the inspection now shown.
  const warningAt = (target) => {
    const item = target.closest?.('li[data-index]');
    return item ? page.inspection?.warnings[Number(item.dataset.index)] ?? null : null;
  };
  const pointWarning = (event) => {
    const warning = page.failure === null ? warningAt(event.target) : null;
    point(link, warning ? warningParts(warning) : [], warning?.span ?? null);
  };
  list.addEventListener('pointerover', pointWarning);
  list.addEventListener('focusin', pointWarning);
  list.addEventListener('pointerleave', () => point(link, [], null));
  list.addEventListener('focusout', () => point(link, [], null));
  list.addEventListener('click', (event) => {
    const warning = warningAt(event.target);
    if (warning === null || page.failure !== null) return;
    const button = event.target.closest('button.fix');
    if (button === null) {
      page.select(warning.span);
      return;
    }
    // The fixes are those of the text drawn, which the editor still holds.
    const fix = page.inspection.text === spec.value ? fixOfButton(warning, button) : null;
    // The button is offered from the drawing; a fix that cannot be made is told of.
    if (fix === null) page.cannotEdit();
    else page.edit(fix.edits);
  });
}

// ---------------------------------------------------------------------------------------------
// After each reading of the text: the caret's part again, the highlights, the fault's button
// and the warnings.
// ---------------------------------------------------------------------------------------------
function drawn(link) {
  const { page, spec } = link;
  const item = document.activeElement === spec ? partAtCaret(link) : undefined;
  if (item !== undefined) {
    page.setSelected(item);
  } else if (page.selected !== null && page.inspection !== null
             && !partOf(page.inspection.map, page.selected)) {
    page.setSelected(null);
  }
  if (page.failure !== null) link.hovered = { parts: [], span: null };
  paint(link);
  paintMarks(link);
  const hidden = !page.failure?.error.span;
  if (link.selectFault.hidden !== hidden) link.selectFault.hidden = hidden;
  listWarnings(link);
}
