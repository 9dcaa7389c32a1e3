// The package as its users write against it, type-checked with `tsc --strict --noEmit` against
// the built package: each entry of its exports map by name, each function called and each type
// read as docs/javascript.md and the package's README show them. What the types must refuse is
// marked as an expected error, and tsc fails where one is let through.
import type MarkdownIt from 'markdown-it';
import {
  createQuillmap,
  FONT_STACK,
  type Analysis,
  type Box,
  type DrawingMap,
  type DrawingOptions,
  type Inspected,
  type InspectionFailure,
  type MapGrid,
  type MachineTest,
  type MappedArrow,
  type MappedSelfArc,
  type MappedStart,
  type MappedState,
  type MappedText,
  type MappedTransition,
  type PathRun,
  type PictureAction,
  type PictureDrawn,
  type PictureOptions,
  type Point,
  type Quillmap,
  type RenderFailure,
  type Rendered,
  type RunStep,
  type Span,
  type Verdict,
  type Warning,
  type WarningKind,
} from 'quillmap';
import { quillmapFence, type MarkdownItLike, type QuillmapFenceOptions } from 'quillmap/markdown-it';

const quillmap: Quillmap = await createQuillmap();
const version: string = quillmap.version;
// @ts-expect-error the version is read, not set
quillmap.version = '0.0.0';

const text = '{"states": [["a"]], "accept": [], "start": "a", "transitions": []}';
const bytes: Uint8Array = Uint8Array.from(text, (c) => c.charCodeAt(0));

// render: a document or a failure, told apart by `svg`.
function shown(result: Rendered | RenderFailure): string {
  if (result.svg !== undefined) return quillmap.standalone(result.svg);
  const { kind, message, line, column } = result.error;
  const where: string = line === null || column === null ? '' : ` at ${line}:${column}`;
  switch (kind) {
    case 'specification':
    case 'unknown-state':
    case 'out-of-memory':
      return `${kind}: ${message}${where}`;
    default: {
      const unknown: never = kind;
      return unknown;
    }
  }
}
const options: DrawingOptions = { fit: true };
shown(quillmap.render(text));
shown(quillmap.render(bytes, options));
shown(quillmap.render(text, {}));
// @ts-expect-error a machine is a string or a Uint8Array
quillmap.render(42);
// @ts-expect-error fit is a boolean
quillmap.render(text, { fit: 'yes' });
// @ts-expect-error a render's failure has no span
quillmap.render(text).error?.span;

// inspect: the document with its map and warnings, or a failure with the span of its fault.
function selection(span: Span | null): [number, number] | null {
  return span === null ? null : [span.begin, span.end];
}

function endsOf(transition: MappedTransition): string[] {
  if (transition.type === 'self-arc') {
    const loop: MappedSelfArc = transition;
    return [loop.state];
  }
  const arrow: MappedArrow = transition;
  // @ts-expect-error an arrow or an arc has no `state`
  arrow.state;
  return [arrow.from, arrow.to];
}

function slice(svg: string, path: PathRun): string {
  const d = /\sd="([^"]*)"/.exec(svg)?.[1] ?? '';
  return d.slice(path.begin, path.end);
}

function described(result: Inspected | InspectionFailure): string[] {
  if (result.error !== undefined) {
    const failure: InspectionFailure = result;
    selection(failure.error.span);
    return [failure.error.kind, failure.error.message];
  }
  const { svg, map, warnings }: { svg: string; map: DrawingMap; warnings: Warning[] } = result;
  const lines: string[] = [];
  for (const state of map.states) {
    const s: MappedState = state;
    const centre: Point = s.centre;
    lines.push(`${s.name} ${s.row},${s.column} at ${centre.x},${centre.y} r ${s.radius}`,
      `${s.accepting} ${s.start} ${selection(s.span)} ${slice(svg, s.path)}`);
    const texts: number[] = s.texts;
    lines.push(texts.join(' '));
  }
  for (const transition of map.transitions) {
    const extent: Box = transition.extent;
    lines.push(`${transition.index} ${transition.type} ${endsOf(transition).join(' ')}`,
      `${transition.label} ${selection(transition.span)} ${slice(svg, transition.path)}`,
      `${transition.texts.length} ${extent.minX} ${extent.minY} ${extent.maxX} ${extent.maxY}`);
  }
  const start: MappedStart = map.start;
  lines.push(`${start.state} ${selection(start.span)} ${slice(svg, start.path)} ${start.texts}`);
  for (const t of map.texts) {
    const mapped: MappedText = t;
    lines.push(`${mapped.index} ${mapped.anchor.x} ${mapped.anchor.y} ${mapped.rotation}`,
      `${mapped.box.minX} ${mapped.box.maxY}`);
  }
  const { x, y, width, height } = map.viewBox;
  lines.push(`${x} ${y} ${width} ${height} ${map.extent.minX}`);
  for (const warning of warnings) {
    const kind: WarningKind = warning.kind;
    lines.push(`${kind}: ${warning.message} ${selection(warning.span)}`,
      `${warning.states.map((s) => map.states[s]?.name)} ${warning.transitions}`);
  }
  return lines;
}
described(quillmap.inspect(text));
described(quillmap.inspect(bytes, { fit: true }));
const inspected = quillmap.inspect(text);
// @ts-expect-error the map is there only once the failure is ruled out
inspected.map.states;
// @ts-expect-error no such kind of warning
const notAKind: WarningKind = 'overlap';

// A run: its verdict and steps once neither the word nor the machine failed.
const ran = quillmap.run(text, 'coin push', { steps: true });
if (ran.error === undefined) {
  const verdict: Verdict = ran.verdict;
  const firstStep: RunStep | undefined = ran.steps[0];
  const shown: [string | undefined, number[] | undefined, number[]] = [firstStep?.symbol, firstStep?.taken, ran.active];
  void [verdict, shown];
} else if (ran.error.kind === 'unknown-symbol') {
  const where: [string, number] = [ran.error.part, ran.error.index];
  void where;
} else {
  const why: [string, Span | null] = [ran.error.reason, ran.error.span];
  void why;
}
// @ts-expect-error the word is a string
quillmap.run(text, ['coin']);
// A window of steps from the end, with the trace and the moves that may come next.
const windowed = quillmap.run(text, 'coin push', { firstStep: 0, stepCount: 50, fromEnd: true, trace: true, next: true });
if (windowed.error === undefined) {
  const place: [number, string | undefined, number | undefined] = [windowed.firstStep, windowed.trace, windowed.next?.[0]?.transition];
  void place;
}
// @ts-expect-error a count of steps is a number
quillmap.run(text, 'coin', { stepCount: '50' });
if (inspected.error === undefined) {
  const analysis: Analysis = inspected.analysis;
  const tests: MachineTest[] = inspected.tests;
  const facts: [string[], string[] | undefined, boolean | undefined, string | undefined] =
    [analysis.alphabet, analysis.missing[0]?.symbols, tests[0]?.passed, inspected.testProblems[0]?.message];
  void facts;
}

// edit: one action of the picture, its cell found from the map's grid.
if (inspected.error === undefined) {
  const grid: MapGrid = inspected.map.grid;
  const at = (p: Point) => ({
    row: Math.round((p.y - grid.origin.y) / grid.pitch),
    column: Math.round((p.x - grid.origin.x) / grid.pitch),
  });
  const actions: PictureAction[] = [
    { kind: 'rename-state', cell: at({ x: 192, y: 32 }), name: 'waiting' },
    { kind: 'set-end', index: 0, end: 'to', name: 'done' },
    { kind: 'set-shape', index: 1, shape: 'straight' },
    { kind: 'delete-start' },
  ];
  const edits: number[] = actions.flatMap((action) => quillmap.edit(text, action)).map((e) => e.begin);
  void edits;
}
// @ts-expect-error an end is 'from' or 'to'
quillmap.edit(text, { kind: 'set-end', index: 0, end: 'middle', name: 'done' });

const file: string = quillmap.standalone(quillmap.render(text).svg ?? '');

// tikz: a TikZ picture or render's failure, told apart by `tikz`.
const pictureOptions: PictureOptions = { fit: true, scale: 0.5 };
const picture: PictureDrawn | RenderFailure = quillmap.tikz(bytes, pictureOptions);
const tikz: string = picture.error === undefined ? picture.tikz : `${picture.error.kind}: ${picture.error.message}`;
quillmap.tikz(text);
// @ts-expect-error the scale is a number
quillmap.tikz(text, { scale: '2' });
const face: string = FONT_STACK;

// The markdown-it plugin, used on a real MarkdownIt instance as the Markdown page shows.
declare const markdownIt: MarkdownIt;
const fenceOptions: QuillmapFenceOptions = {
  quillmap,
  keepGoing: true,
  file: 'intro.md',
  idPrefix: 'post-3',
};
const md: MarkdownIt = markdownIt.use(quillmapFence, fenceOptions);
const like: MarkdownItLike = md;
quillmapFence(like, { quillmap });
// @ts-expect-error the plugin needs the object createQuillmap gives
quillmapFence(like, {});

export { file, face, notAKind, tikz, version };
