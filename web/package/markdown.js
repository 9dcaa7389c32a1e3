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
// the block's name= attribute (quoted or not), or null when it has none.
export function quillmapInfo(info) {
  const words = info.trim().match(/(?:[^\s"']+|"[^"]*"|'[^']*')+/g) ?? [];
  if (words[0] !== 'quillmap') return null;
  let name = null;
  for (const word of words.slice(1)) {
    const attribute = /^name=(?:"([^"]*)"|'([^']*)'|(.*))$/.exec(word);
    if (attribute) name = attribute[1] ?? attribute[2] ?? attribute[3];
  }
  return { name };
}

// Whether `name` can be a file name in the files folder: letters, digits, '.', '_' and '-',
// not starting with '.' or '-'.
export function isFileName(name) {
  return NAME.test(name);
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
// fence's indent and line end, the block's name, and its content with the fence's indent taken
// off each line, together with what was taken off, line by line.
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
          content.push(line.body.slice(cut) + line.eol);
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

// The program's message with the reader's place moved into the Markdown file: its line counted
// from the fence's line, its column past whatever indent was taken off that line.
export function placedMessage(error, fenceLine, removed = []) {
  if (error.line === null) return error.message;
  const suffix = ` at line ${error.line} column ${error.column}`;
  const text = error.message.endsWith(suffix) ? error.message.slice(0, -suffix.length) : error.message;
  const column = error.column + (removed[error.line - 1] ?? 0);
  return `${text} at line ${fenceLine + error.line} column ${column}`;
}

// The one line that reports a block that does not draw: "FILE:LINE: MESSAGE", LINE being the
// fence's line.
export function blockFailure(file, fenceLine, message) {
  return `${file}:${fenceLine}: ${message}`;
}

// What stands in for a block in the page.
export function figureHtml(svg) {
  return `<figure class="quillmap">${svg}</figure>`;
}
export function errorBoxHtml(report) {
  return '<pre class="quillmap-error" role="alert" style="color:#a00;background:#fee;' +
    `border:1px solid #a00;padding:0.5em;white-space:pre-wrap">${escapeHtml(report)}</pre>`;
}
