// quillmap for markdown-it: fenced blocks whose info string starts with the word quillmap are
// rendered as the diagram of the machine they hold, wrapped in <figure class="quillmap">.
//
//   import MarkdownIt from 'markdown-it';
//   import { createQuillmap } from 'quillmap';
//   import { quillmapFence } from 'quillmap/markdown-it';
//
//   const md = new MarkdownIt().use(quillmapFence, { quillmap: await createQuillmap() });

import { blockFailure, errorBoxHtml, figureHtml, quillmapInfo, placedMessage } from './markdown.js';

// How many characters of each source line of a block's content the parser took off in front
// (a fence's indent, a block quote's marks), so that a column can be given in the source.
function removedInFront(sourceLines, firstLine, content) {
  return content.split('\n').map((line, k) => {
    const source = (sourceLines[firstLine + k] ?? '').replace(/\r$/, '');
    return source.endsWith(line) ? source.length - line.length : 0;
  });
}

export function quillmapFence(md, options = {}) {
  const { quillmap, keepGoing = false, file = '<markdown>' } = options;
  if (typeof quillmap?.render !== 'function') {
    throw new TypeError('quillmapFence needs { quillmap }, as createQuillmap() gives it');
  }

  md.core.ruler.push('quillmap_source_columns', (state) => {
    let sourceLines = null;
    for (const token of state.tokens) {
      if (token.type !== 'fence' || token.map === null || quillmapInfo(token.info) === null) continue;
      sourceLines ??= state.src.split('\n');
      token.meta = { ...token.meta, quillmapRemoved: removedInFront(sourceLines, token.map[0] + 1, token.content) };
    }
  });

  const fallback = md.renderer.rules.fence ??
    ((tokens, idx, opts, env, self) => self.renderToken(tokens, idx, opts));
  md.renderer.rules.fence = (tokens, idx, opts, env, self) => {
    const token = tokens[idx];
    const info = quillmapInfo(token.info);
    if (info === null) return fallback(tokens, idx, opts, env, self);
    const result = quillmap.render(token.content, { fit: info.fit });
    if (result.svg !== undefined) return `${figureHtml(result.svg)}\n`;
    const fenceLine = token.map === null ? 0 : token.map[0] + 1;
    const report = blockFailure(file, fenceLine,
      placedMessage(result.error, fenceLine, token.meta?.quillmapRemoved));
    if (!keepGoing) throw new Error(report);
    return `${errorBoxHtml(report)}\n`;
  };
}
