// quillmap-markdown and the markdown-it function: blocks drawn inline and as files, broken
// blocks reported at their place in the Markdown file, and every other byte passed through.
// markdown-it comes from npm (npm ci --prefix web/test/markdown); without it its tests skip,
// except in CI (CI=true), where it must be there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { loadQuillmap, packageDir, scratchDir, sourceDir } from './support.mjs';

const command = join(packageDir, 'bin', 'quillmap-markdown.mjs');
const work = scratchDir();
const quillmap = await loadQuillmap();
const {
  blockWarning, describedSvg, escapeHtml, figureHtml, figureId, findQuillmapBlocks, textAlternative,
} = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);

const machine = (name) => readFileSync(join(sourceDir, 'examples', `${name}.json`), 'latin1');
// A block's drawing when its fence says nothing of fit: the whole picture.
const drawingOf = (name) => quillmap.inspect(Buffer.from(machine(name), 'latin1'), { fit: true });
const mapOf = (name) => drawingOf(name).map;
// The figure of the Nth block (from 1) drawing `name`, and its file as --files writes it.
const inlineFigure = (name, number) => {
  const { svg, map } = drawingOf(name);
  return figureHtml(svg, map, { id: figureId(svg, number) });
};
const fileFigure = (name, id) => {
  const { svg, map } = drawingOf(name);
  return describedSvg(quillmap.standalone(svg), map, { id });
};

// A page of everything the finder must leave alone around three blocks: other languages,
// longer and tilde fences holding quillmap-looking lines, an indented code block, HTML blocks,
// CRLF and lone CR line ends and a byte that is not UTF-8. `block` marks what is replaced,
// and by which example's drawing.
const page = [
  '# Machines\r\n\r\nSome text.\r\n',
  { block: '```quillmap name=door\r\n', example: 'turnstile', close: '```\r\n' },
  'Right after the block.\r\n\r\n```js\r\nconst a = 1;\r\n```\r\n\r\n',
  '````markdown\n```quillmap\n{"not": "drawn"}\n```\n````\n\n',
  '~~~ quillmap-like\n```quillmap\n~~~\n\n',
  '    ```quillmap\n    {"indented": "code"}\n    ```\n\n',
  '<div>\n```quillmap\n{"inside": "html"}\n```\n</div>\n\n',
  '<!-- a comment\n\n```quillmap\n-->\n\nA latin-1 byte: \xe9, and a lone CR.\rNext.\n\n',
  { block: '~~~~ quillmap\n', example: 'traffic_light', close: '~~~~~\n' },
  '\n',
  { block: '  ```quillmap  name="worker"  \n', example: 'worker', close: '  ```\n', indent: '  ' },
  'The end, with no line end',
];

function pageText(parts) {
  return parts.map((part) => {
    if (typeof part === 'string') return part;
    const body = machine(part.example).split('\n').map((line) => line && `${part.indent ?? ''}${line}`);
    return part.block + body.join('\n').replace(/\n?$/, '\n') + part.close;
  }).join('');
}

// What the command should write: the page with each block as `replace(part, index)` gives it.
function expected(parts, replace) {
  const bytes = [];
  parts.forEach((part, index) => {
    if (typeof part === 'string') {
      bytes.push(Buffer.from(part, 'latin1'));
      return;
    }
    const eol = part.close.endsWith('\r\n') ? '\r\n' : '\n';
    const next = parts[index + 1];
    const blank = typeof next === 'string' && !/^[ \t]*(\r\n|\n|\r)/.test(next) ? eol : '';
    bytes.push(Buffer.from(`${part.indent ?? ''}${replace(part, parts.filter((p) => typeof p !== 'string').indexOf(part))}${eol}${blank}`, 'utf8'));
  });
  return Buffer.concat(bytes);
}

const pagePath = join(work, 'page.md');
writeFileSync(pagePath, pageText(page), 'latin1');

function run(args, input) {
  const result = spawnSync(process.execPath, [command, ...args], { cwd: work, input });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString() };
}

test('the finder takes exactly the three blocks, at their lines', () => {
  const lineOf = (part) => {
    const before = pageText(page.slice(0, page.indexOf(part)));
    return (before.match(/\r\n|\n|\r/g) ?? []).length + 1;
  };
  const parts = page.filter((p) => typeof p !== 'string');
  assert.deepEqual(findQuillmapBlocks(pageText(page)).map((b) => [b.line, b.name]),
    parts.map((p, i) => [lineOf(p), ['door', null, 'worker'][i]]));
});

test('inline, each block is a figure holding its whole drawing, and every other byte stays', () => {
  for (const args of [[pagePath], []]) {
    const result = run(args, args.length ? undefined : readFileSync(pagePath));
    assert.equal(result.stderr, '');
    assert.equal(result.status, 0);
    assert.deepEqual(result.stdout, expected(page, (part, i) => inlineFigure(part.example, i + 1)));
  }
});

test('as files, each diagram is a standalone SVG named by its page and block, and the block an image link', () => {
  const result = run(['--files', 'figures', pagePath]);
  assert.equal(result.status, 0, result.stderr);
  const names = ['door', 'quillmap-2', 'worker'];
  assert.deepEqual(result.stdout, expected(page, (part, i) =>
    `![${textAlternative(mapOf(part.example)).name}](figures/page/${names[i]}.svg)`));
  assert.deepEqual(readdirSync(join(work, 'figures', 'page')).sort(),
                   ['.quillmap-page', ...names.map((n) => `${n}.svg`)]);
  page.filter((p) => typeof p !== 'string').forEach((part, i) => {
    assert.equal(readFileSync(join(work, 'figures', 'page', `${names[i]}.svg`), 'utf8'), fileFigure(part.example, names[i]));
  });
});

// Broken pages: each block's report names the file and the place in the Markdown file of the
// token at fault, as an editor counts it (CR, CRLF and LF each end a line, a column is a
// character, a tab one), with the program's message and no other place; nothing is written.
const turnstileBlock = (info) => `\`\`\`quillmap ${info}\n${machine('turnstile')}\`\`\`\n`;
const oneState = (name, label = 'x') => '```quillmap\n{"states": [["' + name + '", "b"]], "start": "b", "accept": [], ' +
  `"transitions": [{"type": "arc", "from": "b", "to": "b", "label": "${label}", "sweep": "clockwise"}]}\n\`\`\`\n`;
const notSequence = 'Malformed machine specification: invalid type: integer `3`, expected a sequence';
const notString = 'Malformed machine specification: invalid type: integer `7`, expected a string';
const rest = '"accept": [], "transitions": []}';
const twoStates = (transitions) =>
  `\`\`\`quillmap\n{"states": [["a", "b"]], "accept": [], "start": "a", "transitions": [\n${transitions}]}\n\`\`\`\n`;
// Each fault once in the page: the command's report, which markdown-it's plugin gives too.
const faults = [
  { name: 'a fault on the block\'s second line, lines ended by LF',
    text: 'Intro\n\n```quillmap\n{\n  "states": 3\n}\n```\n', report: `FILE:5:13: ${notSequence}` },
  { name: 'in a page of CR line ends',
    text: 'Intro\r\r```quillmap\r{\r  "states": 3\r}\r```\r', report: `FILE:5:13: ${notSequence}` },
  { name: 'in a page of CRLF line ends',
    text: 'Intro\r\n\r\n```quillmap\r\n{\r\n  "states": 3\r\n}\r\n```\r\n', report: `FILE:5:13: ${notSequence}` },
  { name: 'after two tabs',
    text: 'Intro\n\n```quillmap\n{\n\t\t"states": 3\n}\n```\n', report: `FILE:5:13: ${notSequence}` },
  { name: 'after characters of two, three and four bytes',
    text: `# Ünïcödé\n\`\`\`quillmap\n{"states": [["é𝑥ü"]], "start": 7, ${rest}\n\`\`\`\n`,
    report: `FILE:3:32: ${notString}` },
  { name: 'a line feed inside a string, on the line it ends',
    text: `\`\`\`quillmap\n{"states": [["a\nb"]], "start": "a", ${rest}\n\`\`\`\n`,
    report: 'FILE:2:16: Malformed machine specification: control character (\\u0000-\\u001F) found while parsing a string' },
  { name: 'a member given twice, at its second key',
    text: `\`\`\`quillmap\n{"start": "a", "start": "b", "states": [["a"]], ${rest}\n\`\`\`\n`,
    report: 'FILE:2:16: Malformed machine specification: duplicate field `start`' },
  { name: 'an unknown state in `from`',
    text: twoStates('  {"type": "straight", "from": "a", "to": "b", "label": "x"},\n'
      + '  {"type": "straight", "from": "zz", "to": "b", "label": "y"}'),
    report: 'FILE:4:32: Unknown start state \'zz\' (attempting to connect \'zz\' to \'b\') in `from` of transition 2' },
  { name: 'an unknown state in `state`',
    text: twoStates('  {"type": "self-arc", "state": "c", "label": "x", "position": "top"}'),
    report: 'FILE:3:33: Unknown state \'c\' (attempting to connect to itself) in `state` of transition 1' },
  { name: 'an unknown start state, its name quoted as the program quotes it',
    text: '```quillmap\n{"states": [["a"]], "start": "<b>\\u001b", "accept": [], "transitions": []}\n```\n',
    report: 'FILE:2:30: Unknown start state \'<b>\\u{1b}\' in `start`' },
  { name: 'an indented fence, its column counted in the file',
    text: '  ```quillmap\n  {"states": 3}\n  ```\n', report: `FILE:2:14: ${notSequence}` },
];
const broken = [
  ...faults,
  { name: 'a name that is no file name', files: true,
    text: '```quillmap name=../up\n{}\n```\n',
    report: 'FILE:1: the block\'s name "../up" is not a file name (letters, digits, \'.\', \'_\', \'-\')' },
  { name: 'a name holding terminal commands', files: true,
    text: turnstileBlock('name=\'\x1b]0;PWNED\x07\x1b[2J"\\\''),
    report: 'FILE:1: the block\'s name "\\u{1b}]0;PWNED\\u{7}\\u{1b}[2J\\"\\\\" is not a file name (letters, digits, \'.\', \'_\', \'-\')' },
  { name: 'a name in UTF-8', files: true,
    text: turnstileBlock('name=dör'),
    report: 'FILE:1: the block\'s name "dör" is not a file name (letters, digits, \'.\', \'_\', \'-\')' },
  { name: 'a name of a Windows device', files: true,
    text: turnstileBlock('name=Aux.old'),
    report: 'FILE:1: the block\'s name "Aux.old" is the name of a device on Windows' },
  { name: 'a name taken twice', files: true,
    text: `${turnstileBlock('name=a')}\n${turnstileBlock('name=a')}`,
    report: 'FILE:15: the block\'s name "a" is taken by an earlier block' },
  { name: 'a name taken twice but for its case', files: true,
    text: `${turnstileBlock('name=Door')}\n${turnstileBlock('name=door')}`,
    report: 'FILE:15: the block\'s name "door" is taken by an earlier block' },
  { name: 'a state name that XML cannot hold', files: true,
    text: oneState('\\u0001<a>'),
    report: 'FILE:1: the state "\\u{1}<a>" holds U+0001, which an SVG file cannot hold' },
  { name: 'a label that XML cannot hold', files: true,
    text: oneState('a', 'x\\uffff'),
    report: 'FILE:1: the label "x\uffff" holds U+FFFF, which an SVG file cannot hold' },
];

broken.forEach(({ name, text, report, files }, row) => {
  test(`a broken block stops the command: ${name}`, () => {
    const path = join(work, 'broken.md');
    writeFileSync(path, text);
    const dir = join(work, `broken-out-${row}`);
    const extra = files ? ['--files', dir] : [];
    const fromFile = run([...extra, path]);
    assert.equal(fromFile.status, 1);
    assert.equal(fromFile.stdout.length, 0);
    assert.equal(existsSync(dir), false);
    const lines = fromFile.stderr.split('\n');
    assert.equal(lines.length, 2, fromFile.stderr);
    if (report) assert.equal(lines[0], report.replace('FILE', path));
    assert.match(lines[0], new RegExp(`^${path.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}:\\d+(?::\\d+)?: `));
    if (files) return;
    const fromStdin = run([], Buffer.from(text));
    assert.equal(fromStdin.stderr, fromFile.stderr.replace(path, '<stdin>'));
    assert.equal(fromStdin.status, 1);
  });
});

test('paths in messages have their control characters written out', () => {
  const path = join(work, 'odd\x1b[2J\nname.md');
  writeFileSync(path, faults[0].text);
  const shown = path.replace('\x1b', '\\u{1b}').replace('\n', '\\n');
  assert.equal(run([path]).stderr, `${shown}:5:13: ${notSequence}\n`);
  const missing = run([`${path}.gone`]);
  assert.equal(missing.stderr, `Failed to open input file ${shown}.gone: No such file or directory (os error 2)\n`);
  assert.equal(missing.status, 2);
});

test('--keep-going puts the report in an escaped error box and writes the rest', () => {
  const text = '```quillmap\n{"states": [["a"]], "start": "<b>&", "accept": [], "transitions": []}\n```\nafter\n';
  const path = join(work, 'keep.md');
  writeFileSync(path, text);
  const result = run(['--keep-going', path]);
  assert.equal(result.status, 1);
  const report = result.stderr.trimEnd();
  assert.ok(report.startsWith(`${path}:2:30: `) && report.includes('<b>&'), report);
  const html = result.stdout.toString();
  assert.match(html, /^<pre class="quillmap-error" role="alert" [^>]*>[^<]*<\/pre>\n\nafter\n$/);
  const escaped = report.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`)
    .replace(/&#(38|60|62|34);/g, (_, n) => ({ 38: '&amp;', 60: '&lt;', 62: '&gt;', 34: '&quot;' })[n]);
  assert.ok(html.includes(`>${escaped}</pre>`), html);
});

// Warnings are told on standard error at the line of what they are about, and change nothing
// else: the page and the status are those of a page without them.
const unreachable = '{"states": [["a"],\n ["b"]], "accept": [], "start": "a", "transitions": []}\n';
test('a block\'s warnings are reported at its lines and the page is written as without them', () => {
    const text = `# Warned\n\n\`\`\`quillmap\n${unreachable}\`\`\`\n`;
    const path = join(work, 'warned.md');
    writeFileSync(path, text);
    for (const args of [[path], ['--keep-going', path]]) {
      const result = run(args);
      assert.equal(result.status, 0);
      const { svg, map } = quillmap.inspect(unreachable, { fit: true });
      assert.equal(result.stdout.toString(), `# Warned\n\n${figureHtml(svg, map, { id: figureId(svg, 1) })}\n`);
      const [warning] = quillmap.inspect(unreachable).warnings;
      // The block's first line is the fence's next: state b is on the page's line 5.
      const line = warning.span === null ? 3 : 5;
      assert.ok(result.stderr.startsWith(`${path}:${line}: warning: `), result.stderr);
      assert.ok(result.stderr.endsWith(' [unreachable]\n'), result.stderr);
      assert.equal(result.stderr.split('\n').length, 2, result.stderr);
    }
  });

test('a warning\'s line counts from the fence, and its text stays on that line', () => {
  const warning = (span, message = 'state "b" is unreachable') => ({
    kind: 'unreachable', message, span, states: [1], transitions: [],
  });
  const cases = [
    [warning({ begin: 30, end: 33, line: 2, column: 3 }), 'p.md:12: warning: state "b" is unreachable [unreachable]'],
    [warning(null), 'p.md:10: warning: state "b" is unreachable [unreachable]'],
    [warning({ begin: 0, end: 3, line: 1, column: 1 }, 'a\nb\u001b'), 'p.md:11: warning: a\\nb\\u{1b} [unreachable]'],
  ];
  for (const [given, shown] of cases) assert.equal(blockWarning('p.md', 10, given), shown);
});

test('a page with no quillmap block comes back as it is, and --help says how to call it', () => {
  const text = Buffer.from('```js\r\nx\r\n```\r\n\xff', 'latin1');
  assert.deepEqual(run([], text).stdout, text);
  const help = run(['--help']);
  assert.equal(help.status, 0);
  assert.match(help.stdout.toString(),
    /^Usage: quillmap-markdown \[--files DIR\] \[--output FILE\] \[--keep-going\] \[INPUT\.md\]/);
  assert.equal(run(['--frobnicate']).status, 2);
});

// markdown-it from the test's own npm folder.
let MarkdownIt = null;
try {
  MarkdownIt = createRequire(join(sourceDir, 'web', 'test', 'markdown', 'package.json'))('markdown-it');
} catch {
  assert.notEqual(process.env.CI, 'true', 'CI=true, and no markdown-it: npm ci --prefix web/test/markdown');
}
const skip = MarkdownIt === null && 'no markdown-it (npm ci --prefix web/test/markdown)';

test('markdown-it: the same blocks become figures, every other block renders as without it', { skip }, async () => {
  const { quillmapFence } = await import(pathToFileURL(join(packageDir, 'markdown-it.js')).href);
  const text = pageText(page).replace(/\r\n?/g, '\n');
  const plain = new MarkdownIt({ html: true });
  const md = new MarkdownIt({ html: true }).use(quillmapFence, { quillmap });
  // markdown-it and the command's finder agree on which blocks are quillmap's.
  const fences = md.parse(text, {}).filter((t) => t.type === 'fence' && /^\s*quillmap(\s|$)/.test(t.info));
  assert.deepEqual(fences.map((t) => t.map[0] + 1), findQuillmapBlocks(text).map((b) => b.line));
  const figures = page.filter((p) => typeof p !== 'string').map((p, i) => `${inlineFigure(p.example, i + 1)}\n`);
  const rendered = md.render(text);
  const others = plain.render(text).replace(/<pre><code class="language-quillmap">[^]*?<\/code><\/pre>\n/g, () => figures.shift());
  assert.equal(rendered, others);

});

test('markdown-it: a broken block is reported at its token\'s place, in an error or in the box', { skip }, async () => {
  const { quillmapFence } = await import(pathToFileURL(join(packageDir, 'markdown-it.js')).href);
  const md = new MarkdownIt().use(quillmapFence, { quillmap });
  const kept = new MarkdownIt().use(quillmapFence, { quillmap, keepGoing: true, file: 'page.md' });
  // A block in a quote or a list, which the command leaves alone: the column counts the marks.
  const quoted = [
    { name: 'in a block quote', text: '> Intro\n>\n> ```quillmap\n> {"states": 3}\n> ```\n',
      report: `FILE:4:14: ${notSequence}` },
    { name: 'in a list item', text: '- Intro\n\n  ```quillmap\n  {\n  \t"states": 3}\n  ```\n',
      report: `FILE:5:14: ${notSequence}` },
  ];
  for (const { name, text, report } of [...faults, ...quoted]) {
    assert.throws(() => md.render(text), { message: report.replace('FILE', '<markdown>') }, name);
    const box = kept.render(text);
    assert.ok(box.includes(`>${escapeHtml(report.replace('FILE', 'page.md'))}</pre>`), `${name}: ${box}`);
  }
});

// A name's line breaks must not end the figure's HTML block: what follows them would be read
// as Markdown, an image or a link in the name included, and the rest of the drawing as text.
const breakingName = 'a\\n\\n![t](https://example.invalid/p.png)';
const breakingOut = `\`\`\`quillmap\n{"states": [["${breakingName}", "b\\r\\n  \\r\\n[l](https://example.invalid/)"]], ` +
  `"start": "${breakingName}", "accept": [], "transitions": []}\n\`\`\`\n\nafter\n`;

test('a name with blank lines leaves the inline figure one line, holding the same text', () => {
  const result = run([], Buffer.from(breakingOut));
  assert.equal(result.status, 0, result.stderr);
  const [figure, ...rest] = result.stdout.toString().split('\n');
  assert.match(figure, /^<figure class="quillmap"><svg .*<\/svg><\/figure>$/);
  assert.deepEqual(rest, ['', 'after', '']);
  assert.ok(figure.includes('>a&#10;&#10;![t](https://example.invalid/p.png)</text>'), figure);
  assert.ok(figure.includes('>b&#10;  &#10;[l](https://example.invalid/)</text>'), figure);
});

test('markdown-it: a name with blank lines renders no image or link of its own', { skip }, () => {
  const page = run([], Buffer.from(breakingOut)).stdout.toString();
  const md = new MarkdownIt({ html: true });
  const blocks = md.parse(page, {}).filter((t) => t.level === 0 && !t.type.endsWith('_close'));
  assert.deepEqual(blocks.map((t) => t.type), ['html_block', 'paragraph_open']);
  assert.match(blocks[0].content, /^<figure class="quillmap"><svg [^\n]*<\/figure>\n$/);
  const html = md.render(page);
  assert.doesNotMatch(html, /<img|<a /);
});
