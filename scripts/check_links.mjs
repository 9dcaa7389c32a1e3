// Checks that every relative link of the repository's Markdown pages names a file or folder of
// the repository, and that a link's #fragment names a heading of the Markdown page it points to.
// Links in code (fenced blocks and `inline code`) are text, not links, and are left alone, as
// are links with a scheme (https:, mailto:).
//
//   node scripts/check_links.mjs [PAGE.md ...]
//
// Without pages it checks README.md, the pages of docs/, examples/README.md and bench/README.md.
// Prints one line per broken link, PAGE:LINE: TARGET: WHY, and exits with status 1 if there was
// any, else 0.

import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

const pages = process.argv.length > 2
  ? process.argv.slice(2).map((page) => resolve(page))
  : [join(root, 'README.md'),
     ...readdirSync(join(root, 'docs')).filter((n) => n.endsWith('.md')).sort()
       .map((n) => join(root, 'docs', n)),
     join(root, 'examples', 'README.md'), join(root, 'bench', 'README.md')];

// The text of a page with its code blanked out (each character a space, line feeds kept), so
// that what is left is prose and positions still give the right line.
export function withoutCode(text) {
  const blank = (s) => s.replace(/[^\n]/g, ' ');
  return text
    .replace(/^( {0,3})(`{3,}|~{3,})[^\n]*\n[\s\S]*?(?:^\1?\2[`~]*[ \t]*$|(?![\s\S]))/gm, blank)
    .replace(/(`+)[^`\n][\s\S]*?\1/g, (s) => (s.includes('\n\n') ? s : blank(s)));
}

// The anchors GitHub makes of a page's headings: lower case, punctuation dropped, spaces as
// hyphens, a repeat given -1, -2, ...
export function anchorsOf(text) {
  const anchors = new Set();
  const seen = new Map();
  for (const [, heading] of withoutCode(text).matchAll(/^#{1,6}[ \t]+(.+?)[ \t#]*$/gm)) {
    const base = heading.trim().toLowerCase().replace(/[^\p{L}\p{N}\- _]/gu, '').replace(/ /g, '-');
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    anchors.add(count === 0 ? base : `${base}-${count}`);
  }
  return anchors;
}

// Every link target of a page with its line: Markdown links and images, and the src and href
// of HTML elements.
export function linksOf(text) {
  const prose = withoutCode(text);
  const links = [];
  const lineOf = (index) => prose.slice(0, index).split('\n').length;
  for (const match of prose.matchAll(/!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)/g))
    links.push({ target: match[1], line: lineOf(match.index) });
  for (const match of prose.matchAll(/\b(?:src|href)\s*=\s*"([^"]*)"/g))
    links.push({ target: match[1], line: lineOf(match.index) });
  return links;
}

let broken = 0;
const report = (page, line, target, why) => {
  broken += 1;
  console.log(`${relative(root, page)}:${line}: ${target}: ${why}`);
};

for (const page of pages) {
  if (!existsSync(page)) {
    report(page, 0, relative(root, page), 'the page itself is missing');
    continue;
  }
  const text = readFileSync(page, 'utf8');
  for (const { target, line } of linksOf(text)) {
    if (target === '' || /^[a-z][a-z0-9+.-]*:/i.test(target)) continue;
    const hash = target.indexOf('#');
    const path = decodeURIComponent(hash < 0 ? target : target.slice(0, hash));
    const fragment = hash < 0 ? '' : decodeURIComponent(target.slice(hash + 1));
    const file = path === '' ? page : resolve(dirname(page), path);
    if (file !== root && !file.startsWith(root + sep)) {
      report(page, line, target, 'outside the repository');
      continue;
    }
    const inside = relative(root, file).split(sep);
    if (!existsSync(file) || inside[0] === 'build' || inside.includes('node_modules')) {
      report(page, line, target, 'no such file in the repository');
      continue;
    }
    if (fragment !== '' && statSync(file).isFile() && file.endsWith('.md')
        && !anchorsOf(readFileSync(file, 'utf8')).has(fragment)) {
      report(page, line, target, `no heading #${fragment} in ${relative(root, file)}`);
    }
  }
}
process.exit(broken === 0 ? 0 : 1);
