// quillmap in JavaScript: renders a machine to the document the program writes.

/** The document, exactly as the program writes it to a file. */
export interface Rendered {
  svg: string;
  error?: undefined;
}

/** Why there is no document. */
export interface RenderFailure {
  svg?: undefined;
  error: {
    /**
     * A malformed machine, a transition or start naming a state that is not there, or no memory
     * left (a document longer than a JavaScript string can hold among it).
     */
    kind: 'specification' | 'unknown-state' | 'out-of-memory';
    /** The line the program prints on standard error, without its line feed. */
    message: string;
    /**
     * The message without the reader's trailing "at line L column C": what a surface that shows
     * the fault at its span shows, so that it names one place only.
     */
    reason: string;
    /** Where the reader stopped, when the message says so; otherwise null. */
    line: number | null;
    column: number | null;
    /**
     * For an unknown state, the member that names it: "in `start`", "in `to` of transition 2"
     * (transitions counted from 1); otherwise null.
     */
    where: string | null;
  };
}

/**
 * A stretch of the input. For a string, `begin` and `end` count UTF-16 code units, so that
 * `textarea.setSelectionRange(begin, end)` selects it; for a Uint8Array they count bytes. `line`
 * and `column` are where `begin` is, as an editor counts them: lines from 1, each ended by a line
 * feed, a carriage return and line feed, or a carriage return alone; columns from 1, counting
 * characters (code points; a tab is one).
 */
export interface Span {
  begin: number;
  end: number;
  line: number;
  column: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Box {
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
}

/**
 * A range of the document's path data: offsets [begin, end) into the value of its one `d`
 * attribute. Each range starts with an absolute move, so the slice alone is a path.
 */
export interface PathRange {
  begin: number;
  end: number;
}

/** @deprecated The earlier name of PathRange. */
export type PathRun = PathRange;

/** A state as drawn; coordinates and radii are in the document's units. */
export interface MappedState {
  name: string;
  /** 0-based, as in `states`. */
  row: number;
  /** 0-based, within its row. */
  column: number;
  centre: Point;
  radius: number;
  accepting: boolean;
  start: boolean;
  /** The name's string in the input. */
  span: Span | null;
  path: PathRange;
  /** Indices of its <text> elements among the root <svg> element's children. */
  texts: number[];
}

interface MappedTransitionCommon {
  /** In document order, as in `transitions`. */
  index: number;
  label: string;
  /** The transition's object (or array) in the input. */
  span: Span | null;
  path: PathRange;
  texts: number[];
  /** What it draws, its label included. */
  extent: Box;
}

export interface MappedArrow extends MappedTransitionCommon {
  type: 'straight' | 'arc';
  from: string;
  to: string;
}

export interface MappedSelfArc extends MappedTransitionCommon {
  type: 'self-arc';
  state: string;
}

export type MappedTransition = MappedArrow | MappedSelfArc;

export interface MappedStart {
  state: string;
  /** The start member's string. */
  span: Span | null;
  path: PathRange;
  texts: number[];
}

/** One <text> element: its anchor, its rotation in degrees and the box its text is estimated to cover. */
export interface MappedText {
  index: number;
  anchor: Point;
  rotation: number;
  box: Box;
}

/** Where everything in the document is. */
export interface DrawingMap {
  /** In grid order, row by row. */
  states: MappedState[];
  /** In document order. */
  transitions: MappedTransition[];
  start: MappedStart;
  /** Every <text> element, in document order. */
  texts: MappedText[];
  viewBox: { x: number; y: number; width: number; height: number };
  /** Everything drawn: arcs, loops and labels included. */
  extent: Box;
  /** The grid the states stand on. */
  grid: MapGrid;
}

/**
 * The grid the states stand on, so that a point maps to a cell without the layout's constants:
 * the cell at row r, column c has its centre at origin + (c, r) × pitch.
 */
export interface MapGrid {
  /** The centre of the cell at row 0, column 0. */
  origin: Point;
  /** The distance between the centres of neighbouring cells, across and down. */
  pitch: number;
  /** A state's radius. */
  radius: number;
}

export type WarningKind =
  | 'name-overflow'
  | 'label-over-loop'
  | 'label-overlap'
  | 'clipped'
  | 'through-state'
  | 'overlapping-transitions'
  | 'duplicate-name'
  | 'unreachable'
  | 'unknown-accept'
  | 'unknown-member';

/**
 * A change of the input: `text` in place of [begin, end), counted as a Span is (UTF-16 code units
 * for a string, bytes for a Uint8Array). `text` is JSON as the input writes it.
 */
export interface TextEdit {
  begin: number;
  end: number;
  text: string;
}

/**
 * One way to cure a warning: its title ("Take the other sweep") and its edits, in increasing
 * order, never overlapping. The machine with them made, inspected with the same options, no
 * longer has the warning and has no warning it did not have before.
 */
export interface Fix {
  title: string;
  edits: TextEdit[];
}

/** Something a viewer of the drawing would see as wrong, and what to change. */
export interface Warning {
  kind: WarningKind;
  message: string;
  span: Span | null;
  /** Indices into the map's states. */
  states: number[];
  /** Indices into the map's transitions. */
  transitions: number[];
  /** The fixes that work, the best first; none where only the author's words cure it. */
  fixes: Fix[];
}

export type Verdict = 'accepted' | 'rejected' | 'stuck';

/** A word that is not the machine's symbols: `part` (at `index` in the word) is no symbol of its alphabet. */
export interface WordFault {
  kind: 'unknown-symbol';
  /** "`x` is not a symbol of this machine" */
  message: string;
  part: string;
  /** In UTF-16 code units, as the word's own indices count. */
  index: number;
}

/** A state from which one symbol leads two ways, or which moves without input (`symbol` then ''). */
export interface Nondeterminism {
  state: number;
  symbol: string;
  transitions: number[];
}

/** A state with no transition for some symbols: the first 16 of them, in the alphabet's order, and how many. */
export interface MissingSymbols {
  state: number;
  symbols: string[];
  count: number;
}

/** What kind of machine it is: facts, not warnings. */
export interface Analysis {
  /** Every symbol of the labels, in the order they first appear. */
  alphabet: string[];
  deterministic: boolean;
  nondeterminism: Nondeterminism[];
  complete: boolean;
  missing: MissingSymbols[];
}

/** A word of the file's `tests` and what the machine does with it. */
export interface MachineTest {
  word: string;
  expected: 'accepted' | 'rejected';
  /** 'stuck' also when the word could not be read (`error`). */
  verdict: Verdict;
  /** A word the machine is stuck on passes as rejected. */
  passed: boolean;
  /** Why it did not pass, '' when it did: "\"111\" is accepted, expected rejected". */
  message: string;
  /** The word's string. */
  span: Span | null;
  error: WordFault | null;
}

/** A part of `tests` that is not as the format has it. */
export interface TestProblem {
  message: string;
  span: Span | null;
}

/** The document as render gives it, with its map and warnings. */
export interface Inspected {
  svg: string;
  map: DrawingMap;
  warnings: Warning[];
  analysis: Analysis;
  /** The file's tests, in its order. */
  tests: MachineTest[];
  testProblems: TestProblem[];
  error?: undefined;
}

/** One symbol read: states and transitions are indices into the map's, ascending. */
export interface RunStep {
  symbol: string;
  /** The states the symbol was read in. */
  before: number[];
  /** The states it led to, moves without input taken. */
  after: number[];
  /** The transitions that read it. */
  taken: number[];
  /** The moves without input taken after them. */
  silent: number[];
}

/** A run of the machine on a word. */
export interface Run {
  verdict: Verdict;
  /** The symbols read: all of the word's, unless the run got stuck. */
  read: number;
  /** The start state and the states its moves without input reach. */
  start: number[];
  /** Those moves. */
  silent: number[];
  /** The steps kept, one per symbol read, as the options chose them; none when `steps` is false. */
  steps: RunStep[];
  /** The number of `steps[0]` among all the run's steps, counted from 0. */
  firstStep: number;
  /** The states at the end; empty when stuck. */
  active: number[];
  /** With `trace`: the whole run as text, "start: p" then a line a step ("2. b → p, r"). */
  trace?: string;
  /** With `next`: each transition that reads a symbol from the states at the end, with that symbol. */
  next?: NextMove[];
  error?: undefined;
}

/** A transition that may be taken next, by the symbol it reads. */
export interface NextMove {
  transition: number;
  symbol: string;
}

/** A word that could not be read as the machine's symbols. */
export interface RunWordFailure {
  verdict?: undefined;
  error: WordFault;
}

export interface RunOptions {
  /** Whether the steps are kept (true by default); without them a run takes memory for the states alone. */
  steps?: boolean;
  /**
   * Which steps are kept: at most `stepCount` (all by default) from the one numbered `firstStep`
   * (0 by default), or with `fromEnd` the last `stepCount`. The whole word is read either way,
   * so a window of steps shows any place of a long word in memory bounded by the window.
   */
  firstStep?: number;
  stepCount?: number;
  fromEnd?: boolean;
  /** Whether the run's trace is written as text (false by default). */
  trace?: boolean;
  /** Whether the moves that may be taken from the states at the end are listed (false by default). */
  next?: boolean;
}

/** Why there is no document, and where the fault is in the input when that is known. */
export interface InspectionFailure {
  svg?: undefined;
  map?: undefined;
  warnings?: undefined;
  verdict?: undefined;
  error: RenderFailure['error'] & { span: Span | null };
}

/** A fix that fix made: the warning it cured, as the text then had it, and its title. */
export interface AppliedFix {
  kind: WarningKind;
  message: string;
  title: string;
  /** Where the warning was in the text the fix was made in, as the reader counts. */
  line: number | null;
  column: number | null;
}

/** The machine with its fixes made, and its inspection. */
export interface Fixed<Text extends string | Uint8Array> extends Inspected {
  /** The fixed machine, of the input's type; the input itself when nothing was fixed. */
  text: Text;
  fixed: AppliedFix[];
}

/** A cell of the grid, as in `states`. */
export interface Cell {
  row: number;
  column: number;
}

/**
 * A change of the machine as a picture of it makes it. Every change leaves a machine that reads;
 * one that would not draw (a name another state has, an end on no state) is not made.
 */
export type PictureAction =
  /** `to` may lie in a new row above or column left of the grid, as for add-state. */
  | { kind: 'move-state'; from: Cell; to: Cell }
  /**
   * A row or column of -1 inserts a row above the grid or a column left of it (every state moves
   * one down or right) for the new state; one past the end grows the grid. In a grid with no
   * state, the new state also becomes the start.
   */
  | { kind: 'add-state'; cell: Cell; name: string }
  /**
   * Its transitions go with it, and its name leaves `accept`; the start passes to the first
   * state left in grid order. Without a state left, `start` becomes "": the text still reads,
   * and inspect gives the failure "Unknown start state ''" until a state is added.
   */
  | { kind: 'delete-state'; cell: Cell }
  | { kind: 'toggle-accepting'; name: string }
  | { kind: 'make-start'; name: string }
  /**
   * A loop when `from` and `to` are one state, else an arc when `arc` is set, else a straight
   * arrow. An arc or a loop takes the sweep or side that brings no new warning, where one does.
   * The first transition of a text written over lines goes on a line of its own.
   */
  | { kind: 'add-transition'; from: string; to: string; label: string; arc?: boolean }
  | { kind: 'set-label'; index: number; label: string }
  | { kind: 'delete-transition'; index: number }
  /** The start passes to the first state in grid order with another name; none when none has. */
  | { kind: 'delete-start' }
  /**
   * Every mention of the state's name (its cells, `start`, `accept`, the ends of transitions)
   * takes `name`, written as JSON writes it. None when `name` is empty or another state's.
   */
  | { kind: 'rename-state'; cell: Cell; name: string }
  /**
   * An arrow's or an arc's end moved to the state `name`; a loop, by either end, moves to it.
   * None when `name` is no state's or the arrow's other end.
   */
  | { kind: 'set-end'; index: number; end: 'from' | 'to'; name: string }
  /** An arc's sweep taken the other way. */
  | { kind: 'flip-arc'; index: number }
  /** A straight arrow made an arc, of the sweep that brings no new warning, or an arc made straight. */
  | { kind: 'set-shape'; index: number; shape: 'straight' | 'arc' }
  /**
   * The machine's tests: a word added to the list of its verdict (the member and the list made
   * when missing), the `index`th word of a list taken out, or made `word` and moved to the list
   * `to` (at its end) when that is another.
   */
  | { kind: 'add-test'; word: string; verdict: TestVerdict }
  | { kind: 'remove-test'; verdict: TestVerdict; index: number }
  | { kind: 'set-test'; verdict: TestVerdict; index: number; word: string; to?: TestVerdict };

/** The lists of a machine's tests. */
export type TestVerdict = 'accepted' | 'rejected';

/** How to draw. */
export interface DrawingOptions {
  /**
   * Widens the view box and the background rect, edge by edge, to hold everything drawn (the
   * map's `extent`) and the document's margin of 8 units around it, so that nothing is cut off.
   * The map's `viewBox` is then the widened one, and no `clipped` warning remains. False by
   * default: the document is then the program's, byte for byte, as it also is when nothing was
   * cut off.
   */
  fit?: boolean;
}

export interface Quillmap {
  /** The version of the core, "0.1.0". */
  readonly version: string;
  /**
   * Renders a machine: a string is read as its UTF-8 bytes (a lone surrogate as the three bytes
   * of its code point, which the reader refuses as it refuses them in a file), a Uint8Array byte
   * for byte. Any text gives a result; only an argument of another type throws (a TypeError),
   * as do options that are not an object.
   */
  render(text: string | Uint8Array, options?: DrawingOptions): Rendered | RenderFailure;
  /**
   * Renders as render does and says where everything is drawn and what looks wrong. Takes the
   * same input and throws the same TypeError.
   */
  inspect(text: string | Uint8Array, options?: DrawingOptions): Inspected | InspectionFailure;
  /**
   * Runs the machine on `word`, read as the machine's symbols (the longest first at each place;
   * spaces and commas separate them; `ε` or `λ` alone is the empty word). A machine that cannot
   * be drawn gives inspect's failure. Throws a TypeError for a word that is not a string.
   */
  run(text: string | Uint8Array, word: string, options?: RunOptions): Run | RunWordFailure | InspectionFailure;
  /**
   * Makes the fixes of the machine's warnings as `quillmap-check --fix` does: the first fix of
   * each, round by round while fixes remain. Takes the same input and throws the same TypeError
   * as inspect.
   */
  fix(text: string, options?: DrawingOptions): Fixed<string> | InspectionFailure;
  fix(text: Uint8Array, options?: DrawingOptions): Fixed<Uint8Array> | InspectionFailure;
  /**
   * The edits that make the change in the machine's text, the fewest that do and in increasing
   * order, counted as a Span is; none when the text is not a machine or the change cannot be
   * made (a cell that is taken, a part that is not there). `options` are those it is drawn with.
   * Throws a TypeError for an action of no known kind.
   */
  edit(text: string | Uint8Array, action: PictureAction, options?: DrawingOptions): TextEdit[];
  /**
   * The document as a file opened on its own: the SVG namespace on its root, and the face of
   * FONT_STACK named for its texts in its style sheet. Throws a TypeError for a text that is
   * not a document, and a RangeError for a document holding a character an XML file cannot
   * hold (a control character other than tab, line feed and carriage return).
   */
  standalone(svg: string): string;
  /**
   * The machine as a TikZ picture (a tikzpicture environment) that draws what render's
   * document draws, or the failure render gives; a name or label holding a control character
   * the standalone file refuses fails as a specification failure. Throws a TypeError as
   * render does, and for a scale that is not a number.
   */
  tikz(text: string | Uint8Array, options?: PictureOptions): PictureDrawn | RenderFailure;
}

/** How to draw a TikZ picture. */
export interface PictureOptions extends DrawingOptions {
  /** The picture's size over the document's at 96 dots an inch; 1 when left out. */
  scale?: number;
}

/** A TikZ picture: the tikzpicture environment, ended by a line feed. */
export interface PictureDrawn {
  tikz: string;
  error?: undefined;
}

/** The font stack the standalone file (and so a PNG drawn from it) names for its texts. */
export const FONT_STACK: string;

/** Loads and instantiates the module on the first call; later calls share the object. */
export function createQuillmap(): Promise<Quillmap>;
