// quillmap for markdown-it: fenced blocks whose info string starts with the word quillmap are
// rendered as the diagram of the machine they hold, wrapped in <figure class="quillmap">: its
// style sheet scoped to the figure's own id, and named and described for readers who cannot see
// it (the fence's title="..." names it in place of the machine's summary).
//
//   import MarkdownIt from 'markdown-it';
//   import { createQuillmap } from 'quillmap';
//   import { quillmapFence } from 'quillmap/markdown-it';
//
//   const md = new MarkdownIt().use(quillmapFence, { quillmap: await createQuillmap() });
//
// The figures' ids are quillmap-N-HASH, N counting the figures of one rendering; a page made of
// several renderings (a list of posts) gives each its own { idPrefix: 'post-3' }.

import {
  blockFailure, errorBoxHtml, figureHtml, figureId, quillmapInfo, placedMessage,
} from './markdown.js';

// How many characters of each source line of a block's content the parser took off in front
// (a fence's indent, a block quote's marks), so that a column can be given in the source.
function removedInFront(sourceLines, firstLine, content) {
  return content.split('\n').map((line, k) => {
    const source = (sourceLines[firstLine + k] ?? '').replace(/\r$/, '');
    return source.endsWith(line) ? source.length - line.length : 0;
  });
}

export function quillmapFence(md, options = {}) {
  const { quillmap, keepGoing = false, file = '<markdown>', idPrefix = 'quillmap' } = options;
  if (typeof quillmap?.inspect !== 'function') {
    throw new TypeError('quillmapFence needs { quillmap }, as createQuillmap() gives it');
  }
  // The prefix starts ids and the figure's style sheet's selectors, so it must be a plain name.
  if (typeof idPrefix !== 'string' || !/^[A-Za-z][A-Za-z0-9_-]*$/.test(idPrefix)) {
    throw new TypeError('quillmapFence: idPrefix is a letter followed by letters, digits, "_" and "-"');
  }

  md.core.ruler.push('quillmap_source_columns', (state) => {
    let sourceLines = null;
    // Each figure's number in the rendering, for an id of its own in the page.
    let number = 0;
    for (const token of state.tokens) {
      if (token.type !== 'fence' || quillmapInfo(token.info) === null) continue;
      token.meta = { ...token.meta, quillmapNumber: ++number };
      if (token.map === null) continue;
      sourceLines ??= state.src.split('\n');
      token.meta.quillmapRemoved = removedInFront(sourceLines, token.map[0] + 1, token.content);
    }
  });

  const fallback = md.renderer.rules.fence ??
    ((tokens, idx, opts, env, self) => self.renderToken(tokens, idx, opts));
  md.renderer.rules.fence = (tokens, idx, opts, env, self) => {
    const token = tokens[idx];
    const info = quillmapInfo(token.info);
    if (info === null) return fallback(tokens, idx, opts, env, self);
    const result = quillmap.inspect(token.content, { fit: info.fit });
    if (result.svg !== undefined) {
      const id = figureId(result.svg, token.meta?.quillmapNumber ?? null, idPrefix);
      return `${figureHtml(result.svg, result.map, { id, title: info.title })}\n`;
    }
    const fenceLine = token.map === null ? 0 : token.map[0] + 1;
    const report = blockFailure(file, fenceLine,
      placedMessage(result.error, fenceLine, token.meta?.quillmapRemoved));
    if (!keepGoing) throw new Error(report);
    return `${errorBoxHtml(report)}\n`;
  };
}
