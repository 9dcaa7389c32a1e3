// What is where in the drawing, from its map alone: the grid's cells, the state, label, line or
// start arrow under a point of the document (in its own units). Linking, editing and running
// all ask here.
//
// The grid is the map's (`grid`: the centre of cell (0, 0), the distance between neighbouring
// cells' centres and a state's radius). A map that does not carry it has it found from its
// states' centres: any state gives the origin, two in different rows or columns the pitch.

// A press this close to a circle (in units, either side) is on its rim.
export const RIM = 10;

// The grid of `map`: { origin: { x, y }, pitch, radius }.
export function gridOf(map) {
  if (map.grid) return map.grid;
  const states = map.states;
  const radius = states[0]?.radius ?? 40;
  let pitch = 4 * radius;
  for (const a of states) {
    const b = states.find((s) => s.column !== a.column || s.row !== a.row);
    if (b === undefined) break;
    const cells = Math.abs(b.column - a.column) || Math.abs(b.row - a.row);
    const length = Math.abs(b.column - a.column) ? Math.abs(b.centre.x - a.centre.x) : Math.abs(b.centre.y - a.centre.y);
    if (cells > 0) pitch = length / cells;
    break;
  }
  const first = states[0];
  // Where nothing tells it, the first cell stands where an empty machine's would.
  const origin = first ? { x: first.centre.x - pitch * first.column, y: first.centre.y - pitch * first.row }
    : { x: 192, y: 32 };
  return { origin, pitch, radius };
}

// The cell nearest the point, rows and columns below 0 included.
export function cellAt(map, point) {
  const { origin, pitch } = gridOf(map);
  return { row: Math.round((point.y - origin.y) / pitch), column: Math.round((point.x - origin.x) / pitch) };
}

export function cellCentre(map, { row, column }) {
  const { origin, pitch } = gridOf(map);
  return { x: origin.x + pitch * column, y: origin.y + pitch * row };
}

// The number of rows and columns the grid's states take.
export function gridSize(map) {
  let rows = 0;
  let columns = 0;
  for (const s of map.states) {
    rows = Math.max(rows, s.row + 1);
    columns = Math.max(columns, s.column + 1);
  }
  return { rows, columns };
}

// The ring of empty cells a state can be added in: the grid one cell wider on every side.
export function inRing(map, { row, column }) {
  const { rows, columns } = gridSize(map);
  return row >= -1 && column >= -1 && row <= rows && column <= columns
    && (map.states.length > 0 || (row >= 0 && column >= 0));
}

export const stateIn = (map, { row, column }) => map.states.findIndex((s) => s.row === row && s.column === column);

// The state under the point, the nearest where circles meet: { index, rim } where `rim` tells
// a point within `slack` of its circle, or null.
export function stateAt(map, point, slack = RIM) {
  let best = null;
  map.states.forEach((state, index) => {
    const distance = Math.hypot(point.x - state.centre.x, point.y - state.centre.y);
    if (distance <= state.radius + slack && (best === null || distance < best.distance)) {
      best = { index, distance, rim: distance >= state.radius - slack };
    }
  });
  return best && { index: best.index, rim: best.rim };
}

const inside = (box, p, slack) => box.maxX > box.minX && p.x >= box.minX - slack
  && p.x <= box.maxX + slack && p.y >= box.minY - slack && p.y <= box.maxY + slack;

// The transition whose label's box holds the point, the last drawn first, or null.
const textBoxes = new WeakMap();
export function labelAt(map, point, slack = 1) {
  if (!textBoxes.has(map)) textBoxes.set(map, new Map(map.texts.map((text) => [text.index, text.box])));
  const boxes = textBoxes.get(map);
  for (let t = map.transitions.length - 1; t >= 0; --t) {
    if (map.transitions[t].texts.some((i) => boxes.has(i) && inside(boxes.get(i), point, slack))) return t;
  }
  return null;
}

// The part under the point: a state (inside its circle), else a transition's label, else its
// line, else the start arrow, else null. `onStroke(run, reach)` tells whether the point is
// within `reach` of the run of the document's path data; `reach` is in the document's units.
// `among`, when given, keeps the transitions it holds.
export function partAt(map, point, { reach, onStroke, among = null }) {
  const state = stateAt(map, point, 0);
  if (state !== null) return { kind: 'state', index: state.index };
  const keep = (t) => among === null || among.has(t);
  const label = labelAt(map, point);
  if (label !== null && keep(label)) return { kind: 'transition', index: label };
  for (let index = map.transitions.length - 1; index >= 0; --index) {
    const transition = map.transitions[index];
    if (keep(index) && inside(transition.extent, point, reach) && onStroke(transition.path, reach)) {
      return { kind: 'transition', index };
    }
  }
  if (map.start.path.end > map.start.path.begin && onStroke(map.start.path, reach)) return { kind: 'start' };
  return null;
}

// The path data of an inspection's document, found once per document.
const pathData = new WeakMap();
export function pathDataOf(inspection) {
  if (!pathData.has(inspection)) {
    const svg = inspection.svg;
    const at = svg.indexOf('<path d="') + '<path d="'.length;
    pathData.set(inspection, svg.slice(at, svg.indexOf('"', at)));
  }
  return pathData.get(inspection);
}

// The end of a drawn transition a point is near, for dragging it to another state: 'from' or
// 'to' within `reach` of the circle where it ends, else 'middle' near the line's middle, else null.
export function transitionHandle(map, index, point, reach) {
  const transition = map.transitions[index];
  if (!transition || transition.type === 'self-arc') return null;
  const state = (name) => map.states.find((s) => s.name === name);
  const from = state(transition.from);
  const to = state(transition.to);
  if (!from || !to) return null;
  const near = (s) => Math.abs(Math.hypot(point.x - s.centre.x, point.y - s.centre.y) - s.radius) <= reach + RIM
    || Math.hypot(point.x - s.centre.x, point.y - s.centre.y) <= s.radius + reach + RIM;
  if (near(to)) return 'to';
  if (near(from)) return 'from';
  return 'middle';
}

// A stroke test for partAt over the page's shown document: whether a point is within `reach` of a
// run of the path data, on a hidden path in the page's overlay.
export function strokeTest(page) {
  let probe = null;
  return (point) => (run, reach) => {
    const layer = page.overlay();
    if (layer === null) return false;
    if (probe === null) {
      probe = document.createElementNS('http://www.w3.org/2000/svg', 'path');
      probe.setAttribute('class', 'qm-link-probe');
    }
    if (probe.parentNode !== layer) layer.prepend(probe);
    probe.setAttribute('d', pathDataOf(page.inspection).slice(run.begin, run.end));
    probe.setAttribute('stroke-width', String(2 * reach));
    return probe.isPointInStroke(point);
  };
}

// The side of the line from a to b that p is on: 1, -1, or 0 on it.
export function sideOf(a, b, p) {
  return Math.sign((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
}

// How far p is from the line through a and b.
export function distanceToLine(a, b, p) {
  const length = Math.hypot(b.x - a.x, b.y - a.y) || 1;
  return Math.abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
}
