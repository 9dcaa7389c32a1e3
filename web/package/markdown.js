// What the Markdown command and the markdown-it function share: finding the fenced blocks whose
// info string names quillmap, and the HTML that stands in for a block in the page.
//
// The finder reads a document as one character a byte (latin1), so whatever it does not
// replace goes back out exactly as it came in, whatever the bytes.

const FENCE_OPEN = /^( {0,3})(`{3,}|~{3,})(.*)$/;
const NAME = /^[A-Za-z0-9_][A-Za-z0-9._-]*$/;

// The lines of `text`, each with its own line end ("\n", "\r\n", "\r" or "" for the last).
function splitLines(text) {
  const lines = [];
  let start = 0;
  while (start < text.length) {
    let end = start;
    while (end < text.length && text[end] !== '\n' && text[end] !== '\r') end++;
    let next = end;
    if (text[next] === '\r') next++;
    if (text[next] === '\n' && (next === end || text[end] === '\r')) next++;
    lines.push({ start, body: text.slice(start, end), eol: text.slice(end, next) });
    start = next;
  }
  return lines;
}

// An info string's meaning for this tool: null unless its first word is `quillmap`; otherwise
// the block's name= and title= attributes (quoted or not), each null when it has none, and
// whether the view box is to be widened over everything drawn: `fit` is true for the word fit
// or fit=true, false for fit=false, and null when the block does not say, which leaves it to
// the tool's default. A fit= of any other value is kept as written in `badFit`, for the block's
// failure: a page that says fit=no means something, and drawing it fitted would not be it.
export function quillmapInfo(info) {
  const words = info.trim().match(/(?:[^\s"']+|"[^"]*"|'[^']*')+/g) ?? [];
  if (words[0] !== 'quillmap') return null;
  const found = { name: null, title: null, fit: null, badFit: null };
  for (const word of words.slice(1)) {
    if (word === 'fit') found.fit = true;
    const attribute = /^(name|title|fit)=(?:"([^"]*)"|'([^']*)'|(.*))$/.exec(word);
    if (attribute === null) continue;
    const value = attribute[2] ?? attribute[3] ?? attribute[4];
    if (attribute[1] !== 'fit') found[attribute[1]] = value;
    else if (value === 'true' || value === 'false') found.fit = value === 'true';
    else found.badFit ??= value;
  }
  return found;
}

// Why a block's fit= cannot be drawn, `value` being what it holds.
export function fitFault(value) {
  return `the block's fit="${shownText(value, true)}" is neither fit=true nor fit=false`;
}

// Whether `name` can be a file name in the files folder: letters, digits, '.', '_' and '-',
// not starting with '.' or '-'.
export function isFileName(name) {
  return NAME.test(name);
}

// Names that Windows gives to devices, in any case, with or without an extension: "aux.svg"
// opens the auxiliary device there, not a file, so a page written here and read there would
// lose its figure. Trailing spaces before the extension do not help ("nul .svg" is NUL too).
const DEVICE_NAME = /^(?:con|prn|aux|nul|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3]) *(?:\.|$)/i;

export function isDeviceName(name) {
  return DEVICE_NAME.test(name);
}

// Why `name` cannot name a folder of figures on every system the page may be read on, or null
// when it can: no device name, none of the characters Windows keeps out of names, no control
// character, and no trailing dot or space (which Windows drops).
export function folderNameFault(name) {
  if (name === '' || name === '.' || name === '..') return 'names no folder';
  if (isDeviceName(name)) return 'is the name of a device on Windows';
  if (/[\u0000-\u001f<>:"/\\|?*]/.test(name)) return 'holds a character that Windows keeps out of names';
  if (/[. ]$/.test(name)) return 'ends with a dot or a space, which Windows drops';
  return null;
}

// A text as a message shows it: on one line and sending the terminal no command. A tab,
// carriage return and line feed read \t, \r and \n, every other C0 control, DEL and the C1
// controls \u{hex}; `quoted` also puts a backslash before '"' and '\', for a text shown
// between double quotes.
export function shownText(text, quoted = false) {
  const pattern = quoted ? /["\\\u0000-\u001f\u007f-\u009f]/g : /[\u0000-\u001f\u007f-\u009f]/g;
  return text.replace(pattern, (c) => {
    if (c === '"' || c === '\\') return `\\${c}`;
    if (c === '\t') return '\\t';
    if (c === '\r') return '\\r';
    if (c === '\n') return '\\n';
    return `\\u{${c.charCodeAt(0).toString(16)}}`;
  });
}

// Characters that XML 1.0 cannot hold, even as a character reference: C0 controls other than
// tab, line feed and carriage return, U+FFFE, U+FFFF and halves of surrogate pairs.
const NOT_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|\p{Surrogate}/u;

// Why the document cannot stand alone as an XML file, or null when it can: a name or label
// holding a character XML cannot hold. The document keeps it (its bytes are the program's),
// so the fault is told with the text that holds it: a state's name, or a transition's label.
export function standaloneFault(svg) {
  const found = NOT_XML.exec(svg);
  if (found === null) return null;
  const code = found[0].codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
  const open = svg.lastIndexOf('<text', found.index);
  if (open < 0) return `the drawing holds U+${code}, which an SVG file cannot hold`;
  const start = svg.indexOf('>', open) + 1;
  const end = svg.indexOf('</text>', start);
  const text = svg.slice(start, end).replace(/&(lt|gt|amp);/g, (_, e) => ({ lt: '<', gt: '>', amp: '&' })[e]);
  const what = /^<text[^>]* class="state[ "]/.test(svg.slice(open, start)) ? 'the state' : 'the label';
  return `${what} "${shownText(text, true)}" holds U+${code}, which an SVG file cannot hold`;
}

// The link to a figure file: each part of the path percent-encoded as UTF-8 but for the
// characters no URL and no Markdown link reads specially, so a space, a parenthesis or an
// ampersand in a folder's name keeps the image link whole.
export function linkPath(parts) {
  const encoder = new TextEncoder();
  return parts.map((part) => Array.from(encoder.encode(part), (byte) => {
    const c = String.fromCharCode(byte);
    return /[A-Za-z0-9._~-]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }).join('')).join('/');
}

// HTML blocks whose start a line shows and that end on a line with the given mark (types 1 to
// 5), or at a blank line (types 6 and 7; type 7 cannot interrupt a paragraph).
const RAW_HTML_TAGS = /^<(?:script|pre|style|textarea)(?:\s|>|$)/i;
const BLOCK_TAGS = new Set(('address article aside base basefont blockquote body caption center ' +
  'col colgroup dd details dialog dir div dl dt fieldset figcaption figure footer form frame ' +
  'frameset h1 h2 h3 h4 h5 h6 head header hr html iframe legend li link main menu menuitem nav ' +
  'noframes ol optgroup option p param search section summary table tbody td tfoot th thead ' +
  'title tr track ul').split(' '));
const OPEN_TAG = /^<[A-Za-z][A-Za-z0-9-]*(?:\s+[A-Za-z_:][\w.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*\/?>\s*$/;
const CLOSE_TAG = /^<\/[A-Za-z][A-Za-z0-9-]*\s*>\s*$/;

function htmlBlockStart(line, inParagraph) {
  if (RAW_HTML_TAGS.test(line)) return /<\/(?:script|pre|style|textarea)>/i;
  if (line.startsWith('<!--')) return /-->/;
  if (line.startsWith('<?')) return /\?>/;
  if (/^<![A-Za-z]/.test(line)) return />/;
  if (line.startsWith('<![CDATA[')) return /\]\]>/;
  const tag = /^<\/?([A-Za-z][A-Za-z0-9-]*)(?:\s|\/?>|$)/.exec(line);
  if (tag && BLOCK_TAGS.has(tag[1].toLowerCase())) return 'blank';
  if (!inParagraph && (OPEN_TAG.test(line) || CLOSE_TAG.test(line))) return 'blank';
  return null;
}

// The quillmap blocks of a document at the top level (not inside block quotes or list
// items), in order: where each starts and ends in `text`, its fence's line (from 1), the
// fence's indent and line end, the block's name, title and fit (and badFit, as quillmapInfo
// gives them), and its content with the fence's indent taken off each line, together with
// what was taken off, line by line. Every line of the content ends with a line feed, whatever
// ended it in the page, so that the content's line N is the page's Nth line after the fence in
// a page of CR or CRLF line ends as in one of LF.
export function findQuillmapBlocks(text) {
  const lines = splitLines(text);
  const blocks = [];
  let inParagraph = false;
  let html = null;
  for (let i = 0; i < lines.length; i++) {
    const { body } = lines[i];
    const blank = /^[ \t]*$/.test(body);
    if (html !== null) {
      if (html === 'blank' ? blank : html.test(body)) html = null;
      inParagraph = false;
      continue;
    }
    const fence = FENCE_OPEN.exec(body);
    if (fence && !(fence[2][0] === '`' && fence[3].includes('`'))) {
      const [, indent, marks, info] = fence;
      const close = new RegExp(`^ {0,3}${marks[0] === '`' ? '`' : '~'}{${marks.length},}[ \\t]*$`);
      let end = i + 1;
      while (end < lines.length && !close.test(lines[end].body)) end++;
      const meaning = quillmapInfo(info);
      if (meaning !== null) {
        const content = [];
        const removed = [];
        for (const line of lines.slice(i + 1, end)) {
          const taken = /^ */.exec(line.body)[0].length;
          const cut = Math.min(taken, indent.length);
          content.push(line.body.slice(cut) + (line.eol === '' ? '' : '\n'));
          removed.push(cut);
        }
        const last = end < lines.length ? lines[end] : lines[end - 1];
        blocks.push({
          start: lines[i].start,
          end: last.start + last.body.length + last.eol.length,
          line: i + 1,
          indent,
          eol: last.eol || lines[i].eol || '\n',
          name: meaning.name,
          title: meaning.title,
          fit: meaning.fit,
          badFit: meaning.badFit,
          content: content.join(''),
          removed,
          followedByText: end + 1 < lines.length && !/^[ \t]*$/.test(lines[end + 1].body),
        });
      }
      i = end;
      inParagraph = false;
      continue;
    }
    if (blank) {
      inParagraph = false;
      continue;
    }
    const indented = /^ {4}|^ {0,3}\t/.test(body);
    if (!indented || inParagraph) {
      const start = /^ {0,3}</.test(body) ? htmlBlockStart(body.trimStart(), inParagraph) : null;
      if (start !== null) {
        html = start instanceof RegExp && start.test(body) ? null : start;
        inParagraph = false;
        continue;
      }
    }
    // An indented line outside a paragraph is code; a heading ends its line; anything else
    // starts or carries on a paragraph.
    const heading = /^ {0,3}#{1,6}(?:[ \t]|$)/.test(body);
    inParagraph = (inParagraph || !indented) && !heading;
  }
  return blocks;
}

export function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// Where a block's failure is in the Markdown file: the line and column of its token (its span,
// else where the reader stopped) counted as an editor counts them, the line from the fence's and
// the column past whatever indent was taken off that line; null when it has no place there.
export function placeInPage(error, fenceLine, removed = []) {
  const at = error.span ?? (error.line === null ? null : { line: error.line, column: error.column });
  if (at === null) return null;
  return { line: fenceLine + at.line, column: at.column + (removed[at.line - 1] ?? 0) };
}

// What a block's failure says: the program's message without the reader's own "at line L
// column C" (the report gives the token's place in the page instead), and for an unknown state
// the member that names it.
export function failureText(error) {
  return error.where ? `${error.reason} ${error.where}` : error.reason;
}

// The one line that reports a block that does not draw: "FILE:LINE:COLUMN: MESSAGE" at the
// place in the page that placeInPage gives, or "FILE:LINE: MESSAGE" at the fence's line for a
// failure with no place in the block, with every control character written out.
export function blockFailure(file, fenceLine, message, place = null) {
  const at = place === null ? `${fenceLine}` : `${place.line}:${place.column}`;
  return shownText(`${file}:${at}: ${message}`);
}

// The line that reports a warning of a block that drew: "FILE:LINE: warning: MESSAGE [KIND]",
// LINE being the Markdown file's line of what the warning is about (the fence's when it has no
// place in the block).
export function blockWarning(file, fenceLine, warning) {
  const line = warning.span === null ? fenceLine : fenceLine + warning.span.line;
  return shownText(`${file}:${line}: warning: ${warning.message} [${warning.kind}]`);
}

// What stands in for a block in the page. The figure is one HTML block, and a blank line would
// end it: the Markdown after it, a name's own text included, would be read as Markdown. So the
// line breaks of names and labels (the document has no others) are character references,
// which give the page the same text.
export function figureHtml(svg, map, options = {}) {
  const inline = inlineSvg(svg, map, options);
  return `<figure class="quillmap">${inline.replace(/\r\n?|\n/g, '&#10;')}</figure>`;
}

// A name or label as a sentence holds it: on one line, and with nothing XML cannot hold.
function plainText(text) {
  return text.replace(/\r\n?|\n/g, ' ').replace(new RegExp(NOT_XML.source, 'gu'), '\ufffd');
}

function xmlText(text) {
  return plainText(text).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
}

// What a reader who cannot see the diagram is told of it: a name ("State machine with 2 states;
// start: locked; accepting: locked", or the block's title= in its place) and a description, the
// transitions as sentences ("locked goes to open on coin."), after the machine's summary when a
// title took its place. `map` is the map that inspect gives with the document.
export function textAlternative(map, title = null) {
  const count = map.states.length;
  const accepting = map.states.filter((state) => state.accepting).map((state) => plainText(state.name));
  const summary = `State machine with ${count} ${count === 1 ? 'state' : 'states'}; ` +
    `start: ${plainText(map.start.state)}; accepting: ${accepting.length > 0 ? accepting.join(', ') : 'none'}`;
  const sentences = map.transitions.map((transition) => {
    const on = transition.label === '' ? '' : ` on ${plainText(transition.label)}`;
    return transition.type === 'self-arc'
      ? `${plainText(transition.state)} goes to itself${on}.`
      : `${plainText(transition.from)} goes to ${plainText(transition.to)}${on}.`;
  });
  if (sentences.length === 0) sentences.push('It has no transitions.');
  const named = title === null || title.trim() === '' ? null : plainText(title);
  return {
    name: named ?? summary,
    description: [...(named === null ? [] : [`${summary}.`]), ...sentences].join(' '),
  };
}

// The document with its text alternative: role="img" on the root, named by a <title> and
// described by a <desc>, its first children, whose ids start with `id`.
export function describedSvg(svg, map, { id, title = null }) {
  const { name, description } = textAlternative(map, title);
  const end = svg.indexOf('>', svg.indexOf('<svg'));
  return `${svg.slice(0, end)} role="img" aria-labelledby="${id}-title" aria-describedby="${id}-desc">` +
    `<title id="${id}-title">${xmlText(name)}</title><desc id="${id}-desc">${xmlText(description)}</desc>` +
    svg.slice(end + 1);
}

// A short, stable hash of a text (32-bit FNV-1a over its UTF-16 units), in hexadecimal.
function textHash(text) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, '0');
}

// The id of a figure in a page: from what it draws and, for a page of several, its number
// there, so that the same page gives the same ids and no two figures of it share one. A page
// put together from several renderings gives each its own `prefix`.
export function figureId(svg, number = null, prefix = 'quillmap') {
  return number === null ? `${prefix}-${textHash(svg)}` : `${prefix}-${number}-${textHash(svg)}`;
}

// How many of the view box's units make one em of the page's text in a figure. A state's name
// is set x-large, which is 1.5 times medium, 24px at the 16px that browsers give medium, and in
// an inline <svg> those are 24 units of its view box: at 24 units to the em the name comes out
// the size of the text around the figure.
const UNITS_PER_EM = 24;

// The size of a figure in a page, as the root's style: its width from the view box's at
// UNITS_PER_EM, never wider than the column (max-width), and its height from its proportions.
// Without it the <svg> takes the whole column, so a machine of two states has names in letters
// a few lines high and a large one is shrunk to fit; with it each figure is drawn at one scale,
// the page's own, until the column is too narrow for it.
export function naturalSize(svg) {
  const width = Number(/^<svg viewBox="[^ "]+ [^ "]+ ([^ "]+) /.exec(svg)?.[1]);
  if (!Number.isFinite(width)) return null;
  return `width:${(width / UNITS_PER_EM).toFixed(2)}em;max-width:100%;height:auto`;
}

// The document as a figure inside another page: its root carries the id `id` and its natural
// size, every rule of its style sheet applies only under that id (a page's own SVG keeps its own
// fills, strokes and fonts), and it carries its text alternative.
export function inlineSvg(svg, map, { id = figureId(svg), title = null } = {}) {
  const scoped = svg.replace(/<style>([^<]*)<\/style>/, (_, sheet) => {
    const rules = sheet.replace(/([^{}]+)\{/g, (rule, selectors) => {
      if (selectors.trim().startsWith('@')) return rule;
      const under = selectors.split(',').map((selector) => {
        const plain = selector.trim();
        return plain === 'svg' || plain === ':root' ? `#${id}` : `#${id} ${plain}`;
      });
      return `${under.join(',')}{`;
    });
    return `<style>${rules}</style>`;
  });
  const size = naturalSize(svg);
  const root = size === null ? `<svg id="${id}"` : `<svg id="${id}" style="${size}"`;
  return describedSvg(scoped.replace(/^<svg/, root), map, { id, title });
}
export function errorBoxHtml(report) {
  return '<pre class="quillmap-error" role="alert" style="color:#a00;background:#fee;' +
    `border:1px solid #a00;padding:0.5em;white-space:pre-wrap">${escapeHtml(report)}</pre>`;
}
