// Which of some transitions a click on the picture is on: on its label, or near its line.

// How near a click must be to a transition's line to take it, in screen pixels.
const REACH = 6;

const context = document.createElement('canvas').getContext('2d');

// The first of `candidates` (transition indices into the map of `inspection`) whose label or
// line `event` is on, or undefined.
export function clickedTransition(page, inspection, pathData, event, candidates) {
  const svg = page.shownSvg();
  const matrix = svg?.getScreenCTM();
  if (!matrix) return undefined;
  const at = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
  const reach = REACH / Math.hypot(matrix.a, matrix.b);
  const { map } = inspection;
  const textAt = new Map(map.texts.map((text) => [text.index, text]));
  const onLabel = candidates.find((t) => map.transitions[t].texts.some((index) => {
    const { box } = textAt.get(index);
    return at.x >= box.minX - reach && at.x <= box.maxX + reach
      && at.y >= box.minY - reach && at.y <= box.maxY + reach;
  }));
  if (onLabel !== undefined) return onLabel;
  context.lineWidth = 2 * reach;
  return candidates.find((t) => {
    const { path } = map.transitions[t];
    return context.isPointInStroke(new Path2D(pathData.slice(path.begin, path.end)), at.x, at.y);
  });
}
