// The docs/ page in Markdown, turned into HTML as its readers get it: quillmap-markdown draws its
// machines into it, and markdown-it (npm ci --prefix web/test/markdown) renders the rest. The
// page lands in docs/ of the build. Without markdown-it the page is only drawn, and the check
// says it skipped, except in CI (CI=true), where it must be there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';

import { packageDir, sourceDir } from './support.mjs';

const source = join(sourceDir, 'docs', 'machine-format.md');
const out = join(packageDir, '..', 'docs');
mkdirSync(out, { recursive: true });

const drawn = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'), source]);
assert.equal(drawn.status, 0, drawn.stderr.toString());
const markdown = drawn.stdout.toString('utf8');
const blocks = readFileSync(source, 'utf8').match(/^```quillmap/gm).length;
assert.equal(markdown.match(/<figure class="quillmap"><svg /g)?.length, blocks);
writeFileSync(join(out, 'machine-format.md'), markdown);

let MarkdownIt;
try {
  MarkdownIt = createRequire(join(sourceDir, 'web', 'test', 'markdown', 'package.json'))('markdown-it');
} catch {
  assert.notEqual(process.env.CI, 'true', 'CI=true, and no markdown-it: npm ci --prefix web/test/markdown');
  console.log('# skipped 1: no markdown-it (npm ci --prefix web/test/markdown)');
  process.exit(0);
}
const body = new MarkdownIt({ html: true }).render(markdown);
assert.equal(body.match(/<figure class="quillmap"><svg /g)?.length, blocks);
const title = /^# (.*)$/m.exec(markdown)[1];
writeFileSync(join(out, 'machine-format.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${title}</title>
<style>body{max-width:48em;margin:auto;font-family:sans-serif}figure svg{max-width:100%;height:auto}</style>
</head><body>
${body}</body></html>
`);
console.log(`# wrote ${join(out, 'machine-format.html')}`);
