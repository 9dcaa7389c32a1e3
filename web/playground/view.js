// The view of the diagram in its panel: fitted by default, zoomed and panned by the wheel, a
// pinch, the keys and the toolbar's buttons. The shown document keeps its own view box; the view
// sizes and moves its root element within the panel, so that the document (and what is
// downloaded) stays as drawn. The region fitted is the drawing with its grid's ring of empty
// cells, where a new state can go on any side.
//
// Fitted, the view follows each new drawing; once zoomed or panned it stays where it is put,
// until "Fit" again.

import { cellCentre, gridOf, gridSize } from './hit_test.js';

// Units to pixels: at most this when fitted (a small machine is not blown up), and the bounds
// of zooming.
const MAX_FIT = 1;
const MIN_SCALE = 0.05;
const MAX_SCALE = 4;
const ZOOM_STEP = 1.25;
// Pixels a pan key moves the view, and the pixels by the panel's edge where a drag scrolls it.
const PAN_STEP = 80;
const EDGE = 32;

// The region to show of the drawing: its view box and its grid's ring of cells, in units.
export function regionOf(map) {
  const box = map.viewBox;
  const { pitch, radius } = gridOf(map);
  const { rows, columns } = gridSize(map);
  const pad = pitch / 2 - radius / 2;
  const first = cellCentre(map, { row: -1, column: -1 });
  const last = cellCentre(map, { row: Math.max(rows, 1), column: Math.max(columns, 1) });
  const minX = Math.min(box.x, first.x - radius - pad);
  const minY = Math.min(box.y, first.y - radius - pad);
  const maxX = Math.max(box.x + box.width, last.x + radius + pad);
  const maxY = Math.max(box.y + box.height, last.y + radius + pad);
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

// The scale and offset that fit `region` into a panel of `width` by `height` pixels, centred.
export function fitted(region, width, height, most = MAX_FIT) {
  const scale = Math.max(MIN_SCALE, Math.min(most, width / region.width, height / region.height));
  return {
    scale,
    x: (width - region.width * scale) / 2 - region.x * scale,
    y: (height - region.height * scale) / 2 - region.y * scale,
  };
}

// The pixels the view moves by to bring the units' box (x, y, width, height) into a panel of
// `width` by `height` pixels, the least it can.
export function revealing(view, { x, y, width, height }, panelWidth, panelHeight) {
  const left = x * view.scale + view.x;
  const top = y * view.scale + view.y;
  const right = left + width * view.scale;
  const bottom = top + height * view.scale;
  return {
    dx: left < 0 ? -left : right > panelWidth ? panelWidth - right : 0,
    dy: top < 0 ? -top : bottom > panelHeight ? panelHeight - bottom : 0,
  };
}

// The root's size and place are a rule of the page's own, not attributes of the shown document,
// which stays as drawn.
function rootRule() {
  const sheet = new CSSStyleSheet();
  sheet.insertRule('#diagram > svg {}');
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  return sheet.cssRules[0].style;
}

// Sizes and places the shown root (through `rule`) for the view of `box`, the document's view box.
function placeRoot(rule, diagram, box, view) {
  const place = {
    width: `${box.width * view.scale}px`,
    height: `${box.height * view.scale}px`,
    transform: `translate(${view.x + box.x * view.scale}px, ${view.y + box.y * view.scale}px)`,
  };
  // A new drawing mostly keeps the view as it was; the rule is left alone then.
  for (const [name, value] of Object.entries(place)) if (rule[name] !== value) rule[name] = value;
  const scale = view.scale.toFixed(4);
  if (diagram.dataset.scale !== scale) diagram.dataset.scale = scale;
}

// The pixels a drag at the client point (x, y) scrolls the view by: some way towards the panel's
// edge it is near, else none.
function edgeStep(diagram, x, y) {
  const rect = diagram.getBoundingClientRect();
  const step = (at, low, high) => (at < low + EDGE ? PAN_STEP / 4 : at > high - EDGE ? -PAN_STEP / 4 : 0);
  return { dx: step(x, rect.left, rect.right), dy: step(y, rect.top, rect.bottom) };
}

export function attachView(page) {
  const { diagram } = page;
  // Pixels = units * scale + (x, y), relative to the panel's top left.
  let view = null;
  let following = true;
  let region = null;
  // The panel's size in pixels, as it is laid out now.
  const size = () => ({ width: diagram.clientWidth, height: diagram.clientHeight });

  const rule = rootRule();

  function apply() {
    const box = page.inspection?.map.viewBox;
    if (view !== null && box) placeRoot(rule, diagram, box, view);
  }

  function fit(most = MAX_FIT) {
    if (region === null) return;
    view = fitted(region, size().width, size().height, most);
    following = true;
    apply();
  }

  // Zooms by `factor` about the panel's pixel (px, py).
  function zoom(factor, px = size().width / 2, py = size().height / 2) {
    if (view === null) return;
    const scale = Math.min(MAX_SCALE, Math.max(MIN_SCALE, view.scale * factor));
    const k = scale / view.scale;
    view = { scale, x: px - (px - view.x) * k, y: py - (py - view.y) * k };
    following = false;
    apply();
  }

  function pan(dx, dy) {
    if (view === null) return;
    view = { ...view, x: view.x + dx, y: view.y + dy };
    following = false;
    apply();
  }

  function reveal(box) {
    if (view === null) return;
    const { dx, dy } = revealing(view, box, size().width, size().height);
    if (dx !== 0 || dy !== 0) pan(dx, dy);
  }

  // While a drag is near the panel's edge, the view scrolls that way.
  function nudge(clientX, clientY) {
    const { dx, dy } = edgeStep(diagram, clientX, clientY);
    if (dx !== 0 || dy !== 0) pan(dx, dy);
  }

  attachGestures(diagram, { zoom, pan });
  new ResizeObserver(() => (following ? fit() : apply())).observe(diagram);

  page.onDrawn(() => {
    const map = page.failure === null ? page.inspection?.map : null;
    if (!map) return;
    region = regionOf(map);
    if (following || view === null) fit();
    else apply();
  });

  return {
    zoomIn: () => zoom(ZOOM_STEP),
    zoomOut: () => zoom(1 / ZOOM_STEP),
    // The whole region, however small it comes out.
    fit: () => fit(MAX_SCALE),
    pan: (dx, dy) => pan(-dx * PAN_STEP, -dy * PAN_STEP),
    reveal,
    nudge,
  };
}

// The wheel pans (with Ctrl, as a touchpad's pinch sends it, it zooms about the pointer), and two
// fingers on the panel pinch it.
function attachGestures(diagram, { zoom, pan }) {
  diagram.addEventListener('wheel', (event) => {
    event.preventDefault();
    const rect = diagram.getBoundingClientRect();
    if (event.ctrlKey) zoom(Math.exp(-event.deltaY / 200), event.clientX - rect.left, event.clientY - rect.top);
    else pan(-event.deltaX, -event.deltaY);
  }, { passive: false });

  const touches = new Map();
  let spread = null;
  const measure = () => {
    const [a, b] = [...touches.values()];
    return { distance: Math.hypot(a.x - b.x, a.y - b.y), x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  };
  diagram.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch') return;
    touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    spread = touches.size === 2 ? measure() : null;
  });
  diagram.addEventListener('pointermove', (event) => {
    if (!touches.has(event.pointerId)) return;
    touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (touches.size !== 2 || spread === null) return;
    const now = measure();
    const rect = diagram.getBoundingClientRect();
    pan(now.x - spread.x, now.y - spread.y);
    if (spread.distance > 0) zoom(now.distance / spread.distance, now.x - rect.left, now.y - rect.top);
    spread = now;
  });
  const lift = (event) => {
    touches.delete(event.pointerId);
    spread = null;
  };
  diagram.addEventListener('pointerup', lift);
  diagram.addEventListener('pointercancel', lift);
}
