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
    /** Where the reader stopped, when the message says so; otherwise null. */
    line: number | null;
    column: number | null;
  };
}

export interface Quillmap {
  /** The version of the core, "0.1.0". */
  readonly version: string;
  /**
   * Renders a machine: a string is read as its UTF-8 bytes (a lone surrogate as the three bytes
   * of its code point, which the reader refuses as it refuses them in a file), a Uint8Array byte
   * for byte. Any text gives a result; only an argument of another type throws (a TypeError).
   */
  render(text: string | Uint8Array): Rendered | RenderFailure;
  /** The document with the SVG namespace on its root, for a file opened on its own. */
  standalone(svg: string): string;
}

/** Loads and instantiates the module on the first call; later calls share the object. */
export function createQuillmap(): Promise<Quillmap>;
