// What a screen reader is told of the figures our tools make: each is an image named after the
// machine (or the fence's title="...") and described by its transitions, read here from
// Chromium's accessibility tree for the inline figures of quillmap-markdown and the markdown-it
// function, the playground's copied inline SVG, and the files of --files, as an image link and
// opened on their own. Names come from the input and stay text. Without a browser or
// playwright-core the browser's test is skipped, except in CI (CI=true), where both must be there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { launchChromium, missingBrowser, mustRun, openPage, serveFolder } from '../../tests/browser/chromium.mjs';
import { loadQuillmap, packageDir, runProgram, scratchDir, sourceDir } from './support.mjs';

const { figureHtml, figureId, inlineSvg, textAlternative } =
  await import(pathToFileURL(join(packageDir, 'markdown.js')).href);
const { quillmapFence } = await import(pathToFileURL(join(packageDir, 'markdown-it.js')).href);
const quillmap = await loadQuillmap();
const work = scratchDir();
const command = join(packageDir, 'bin', 'quillmap-markdown.mjs');
const turnstile = readFileSync(join(sourceDir, 'examples', 'turnstile.json'), 'utf8');

// Names that would be markup if they were not escaped, and a label across two lines.
const marked = JSON.stringify({
  states: [['<b>&"x', "y'z</title>"]], accept: ["y'z</title>"], start: '<b>&"x',
  transitions: [{ type: 'straight', from: '<b>&"x', to: "y'z</title>", label: 'a<b\nc' }],
});
const markedName = 'State machine with 2 states; start: <b>&"x; accepting: y\'z</title>';
const turnstileName = 'State machine with 2 states; start: locked; accepting: locked';
const turnstileDescription = 'locked goes to open on coin. open goes to locked on push. ' +
  'locked goes to itself on push. open goes to itself on coin.';

test('the name tells the states, the start and the accepting states; the description each transition', () => {
  const map = (machine) => quillmap.inspect(machine).map;
  const cases = [
    [turnstile, null, { name: turnstileName, description: turnstileDescription }],
    [turnstile, 'The door', { name: 'The door', description: `${turnstileName}. ${turnstileDescription}` }],
    [marked, '  ', { name: markedName, description: '<b>&"x goes to y\'z</title> on a<b c.' }],
    ['{"states": [["s"]], "accept": [], "start": "s", "transitions": []}', null,
      { name: 'State machine with 1 state; start: s; accepting: none', description: 'It has no transitions.' }],
    ['{"states": [["s", "t"]], "accept": [], "start": "s", "transitions": [{"type": "straight", "from": "s", "to": "t", "label": ""}]}',
      null, { name: 'State machine with 2 states; start: s; accepting: none', description: 's goes to t.' }],
  ];
  for (const [machine, title, expected] of cases) assert.deepEqual(textAlternative(map(machine), title), expected);
});

test('an inline figure is the document with its id, its size, scoped rules and text alternative', () => {
  const path = join(work, 'marked.json');
  writeFileSync(path, marked);
  const svg = runProgram(path, work).document.toString('utf8');
  const figure = inlineSvg(svg, quillmap.inspect(marked).map, { id: 'f', title: '</title><script>x</script>' });
  // 376 units wide, at 24 units to the em.
  const added = '<svg id="f" style="width:15.67em;max-width:100%;height:auto" role="img" aria-labelledby="f-title" aria-describedby="f-desc">' +
    '<title id="f-title">&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title><desc id="f-desc">' +
    `${markedName}. <b>&"x goes to y'z</title> on a<b c.`.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]) +
    '</desc>';
  const root = figure.indexOf('>') + 1;
  const rootAttributes = figure.slice(0, root).replace(/ viewBox="[^"]*"/, '');
  const end = figure.indexOf('</desc>') + '</desc>'.length;
  assert.equal(rootAttributes + figure.slice(root, end), added);
  const rest = figure.slice(0, root).replace(/ id="f"| style="[^"]*"| role="img" aria-labelledby="f-title" aria-describedby="f-desc"/g, '') +
    figure.slice(end).replaceAll('#f ', '');
  assert.equal(rest, svg);
});

const MarkdownIt = (() => {
  try {
    return createRequire(join(sourceDir, 'web', 'test', 'markdown', 'package.json'))('markdown-it');
  } catch {
    return null;
  }
})();

const sorted = (list) => list.sort((a, b) => (a.name + a.description < b.name + b.description ? -1 : 1));

// The images of the accessibility tree, with their names and descriptions as Chromium gives
// them to a screen reader.
async function imagesOf(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  await session.detach();
  // The tree's order is not the page's, so they come sorted.
  return sorted(nodes.filter((node) => ['image', 'img'].includes(node.role?.value) && !node.ignored)
    .map((node) => ({ name: node.name?.value ?? '', description: node.description?.value ?? '' })));
}

test('a screen reader is told the name and description of every figure', async (t) => {
  const missing = (await missingBrowser()) ??
    (MarkdownIt === null ? 'markdown-it is not installed: npm ci --prefix web/test/markdown' : null);
  if (missing) {
    if (mustRun()) assert.fail(missing);
    return t.skip(missing);
  }
  // quillmap-markdown inline: a machine of its own, one titled in the fence (in UTF-8), and one
  // whose names are markup.
  const fence = (info, machine) => `\`\`\`quillmap${info}\n${machine}\n\`\`\`\n`;
  const markdown = `${fence('', turnstile)}\n${fence(' title="Die Tür"', turnstile)}\n${fence('', marked)}`;
  writeFileSync(join(work, 'inline.md'), markdown);
  const inline = spawnSync(process.execPath, [command, 'inline.md'], { cwd: work });
  assert.equal(inline.status, 0, inline.stderr.toString());
  // The same blocks through the markdown-it function, and the playground's copy.
  // A second rendering in the same page takes ids of its own.
  const md = new MarkdownIt({ html: true }).use(quillmapFence, { quillmap, idPrefix: 'post-2' });
  // It starts selectors too: nothing but a plain name.
  assert.throws(() => new MarkdownIt().use(quillmapFence, { quillmap, idPrefix: 'a{} b' }), TypeError);
  const rendered = md.render(`${fence(' title="Door & <co>"', turnstile)}`);
  const { svg, map } = quillmap.inspect(turnstile, { fit: true });
  assert.equal(rendered, `${figureHtml(svg, map, { id: figureId(svg, 1, 'post-2'), title: 'Door & <co>' })}\n`);
  const copied = inlineSvg(svg, map);
  // --files: the image link as Markdown renders it, and the file by itself.
  writeFileSync(join(work, 'files.md'), fence(' name=door', turnstile));
  const files = spawnSync(process.execPath, [command, '--files', 'img', 'files.md'], { cwd: work });
  assert.equal(files.status, 0, files.stderr.toString());
  const html = `<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>${new MarkdownIt({ html: true }).render(inline.stdout.toString())}` +
    `${rendered}${copied}${new MarkdownIt().render(files.stdout.toString())}</body></html>`;
  writeFileSync(join(work, 'page.html'), html);

  const { server, origin } = await serveFolder(work);
  const browser = await launchChromium();
  try {
    const page = await openPage(browser);
    await page.goto(`${origin}/page.html`);
    const described = (name, description) => ({ name, description });
    assert.deepEqual(await imagesOf(page), sorted([
      described(turnstileName, turnstileDescription),
      described('Die Tür', `${turnstileName}. ${turnstileDescription}`),
      described(markedName, '<b>&"x goes to y\'z</title> on a<b c.'),
      described('Door & <co>', `${turnstileName}. ${turnstileDescription}`),
      described(turnstileName, turnstileDescription),
      // The image link: its text, the figure's name, is the <img>'s alt.
      described(turnstileName, ''),
    ]));
    // Names are text, never markup; and a role query finds a figure by its name.
    assert.equal(await page.locator('svg b, svg script, title title').count(), 0);
    assert.equal(await page.getByRole('img', { name: 'Door & <co>', exact: true }).count(), 1);

    assert.equal(await page.locator('img').evaluate((image) => image.decode().then(() => image.naturalWidth > 0)), true);

    await page.goto(`${origin}/img/files/door.svg`);
    assert.deepEqual(await imagesOf(page), [described(turnstileName, turnstileDescription)]);
  } finally {
    await browser.close();
    server.close();
  }
});
