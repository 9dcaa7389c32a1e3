// The files mode of quillmap-markdown in headless Chromium: each diagram it writes shows as an
// image of its own (an <img> decodes it), as a code-hosting site would show it, while the
// program's document, which has no namespace, does not. Without a browser or playwright-core
// the test is skipped, except in CI (CI=true), where both must be there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { launchChromium, missingBrowser, mustRun, openPage, serveFolder } from '../../tests/browser/chromium.mjs';
import { packageDir, runProgram, scratchDir, sourceDir } from './support.mjs';

test('a diagram written as a file shows as an image on its own', async (t) => {
  const missing = await missingBrowser();
  if (missing) {
    if (mustRun()) assert.fail(missing);
    return t.skip(missing);
  }
  const work = scratchDir();
  const example = join(sourceDir, 'examples', 'turnstile.json');
  const markdown = join(work, 'page.md');
  writeFileSync(markdown, `# Door\n\n\`\`\`quillmap name=door\n${readFileSync(example, 'utf8')}\`\`\`\n`);
  const run = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'),
                                           '--files', 'figures', 'page.md'], { cwd: work });
  assert.equal(run.status, 0, run.stderr.toString());
  assert.equal(run.stdout.toString(),
    '# Door\n\n![State machine with 2 states; start: locked; accepting: locked](figures/page/door.svg)\n');
  const program = runProgram(example, work);
  assert.equal(program.status, 0);
  copyFileSync(join(work, 'program.svg'), join(work, 'figures', 'page', 'program.svg'));

  const { server, origin } = await serveFolder(work);
  const browser = await launchChromium();
  try {
    const page = await openPage(browser);
    await page.goto(`${origin}/page.md`);
    const shown = await page.evaluate(async (sources) => Promise.all(sources.map((source) =>
      new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve({ loaded: true, width: image.naturalWidth, height: image.naturalHeight });
        image.onerror = () => resolve({ loaded: false, width: 0, height: 0 });
        image.src = source;
      }))), ['figures/page/door.svg', 'figures/page/program.svg']);
    assert.equal(shown[0].loaded, true, 'the written file must decode as an image');
    assert.ok(shown[0].width > 0 && shown[0].height > 0);
    assert.equal(shown[1].loaded, false, "the program's own document has no namespace");
  } finally {
    await browser.close();
    server.close();
  }
});
