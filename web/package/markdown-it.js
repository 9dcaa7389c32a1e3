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
// several renderings (a list of posts) gives each its own { idPrefix: 'post-3' }. Each figure's
// view box holds everything drawn, unless the fence says fit=false or the plugin is given
// { fit: false }, which a fence's fit or fit=true overrides.

import {
  blockFailure, errorBoxHtml, failureText, figureHtml, figureId, fitFault, placeInPage, quillmapInfo,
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
  const {
    quillmap, keepGoing = false, file = '<markdown>', idPrefix = 'quillmap', fit = true,
  } = options;
  if (typeof quillmap?.inspect !== 'function') {
    throw new TypeError('quillmapFence needs { quillmap }, as createQuillmap() gives it');
  }
  // The prefix starts ids and the figure's style sheet's selectors, so it must be a plain name.
  if (typeof idPrefix !== 'string' || !/^[A-Za-z][A-Za-z0-9_-]*$/.test(idPrefix)) {
    throw new TypeError('quillmapFence: idPrefix is a letter followed by letters, digits, "_" and "-"');
  }
  if (typeof fit !== 'boolean') throw new TypeError('quillmapFence: fit is true or false');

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
    const fenceLine = token.map === null ? 0 : token.map[0] + 1;
    let failure;
    let place = null;
    if (info.badFit !== null) {
      failure = fitFault(info.badFit);
    } else {
      const result = quillmap.inspect(token.content, { fit: info.fit ?? fit });
      if (result.svg !== undefined) {
        const id = figureId(result.svg, token.meta?.quillmapNumber ?? null, idPrefix);
        return `${figureHtml(result.svg, result.map, { id, title: info.title })}\n`;
      }
      failure = failureText(result.error);
      if (token.map !== null) place = placeInPage(result.error, fenceLine, token.meta?.quillmapRemoved);
    }
    const report = blockFailure(file, fenceLine, failure, place);
    if (!keepGoing) throw new Error(report);
    return `${errorBoxHtml(report)}\n`;
  };
}
