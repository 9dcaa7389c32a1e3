// quillmap for markdown-it: the plugin that renders fenced quillmap blocks as figures.

import type { Quillmap } from './quillmap.js';

/**
 * The parts of a markdown-it instance the plugin uses, written out here so that the package
 * needs no markdown-it types of its own; a MarkdownIt instance has them.
 */
export interface MarkdownItLike {
  core: { ruler: { push(name: string, rule: (state: any) => void): void } };
  renderer: { rules: object };
}

export interface QuillmapFenceOptions {
  /** The object createQuillmap() gives; the plugin throws a TypeError without it. */
  quillmap: Quillmap;
  /**
   * A block that cannot be drawn becomes an error box in the page when true; when false (the
   * default) rendering throws an Error whose message is the report.
   */
  keepGoing?: boolean;
  /** The file name the reports give, "<markdown>" unless told. */
  file?: string;
  /**
   * What the figures' ids (quillmap-N-HASH by default) start with: a letter followed by letters,
   * digits, "_" and "-", else the plugin throws a TypeError. A page made of several renderings
   * gives each its own.
   */
  idPrefix?: string;
  /**
   * Whether a block whose fence says neither fit=true nor fit=false is drawn with its view box
   * widened over everything drawn, as render's { fit: true } does: true unless told (false
   * gives the program's document); anything but a boolean throws a TypeError.
   */
  fit?: boolean;
}

/**
 * Renders each fenced block whose info string starts with the word quillmap as the diagram of
 * the machine it holds, in a <figure class="quillmap">; other fences render as before.
 *
 *   const md = new MarkdownIt().use(quillmapFence, { quillmap: await createQuillmap() });
 */
export function quillmapFence(md: MarkdownItLike, options: QuillmapFenceOptions): void;
