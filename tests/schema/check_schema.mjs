// Checks docs/quillmap.schema.json with a real JSON Schema validator (ajv-cli, installed into
// tests/schema/node_modules by `npm ci --prefix tests/schema`): every example and every
// accepted case must be valid, every rejected case invalid. With --quillmap BIN, each document
// also goes through the program, so that the schema and the reader are seen to agree on it.
//
// Exit status 0 when all agree, 1 on any disagreement, 77 (skipped) without a validator.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const schema = join(root, 'docs', 'quillmap.schema.json');
const ajv = join(here, 'node_modules', '.bin', 'ajv');

const flag = process.argv.indexOf('--quillmap');
const quillmap = flag >= 0 ? process.argv[flag + 1] : undefined;

if (!existsSync(ajv)) {
  console.log(`skipped: no validator at ${ajv} (run npm ci --prefix tests/schema)`);
  process.exit(77);
}

const work = mkdtempSync(join(tmpdir(), 'quillmap-schema-'));
const documents = [];  // { file, label, valid }

for (const name of readdirSync(join(root, 'examples')).filter((n) => n.endsWith('.json')).sort()) {
  documents.push({ file: join(root, 'examples', name), label: `examples/${name}`, valid: true });
}
const cases = JSON.parse(readFileSync(join(here, 'cases.json'), 'utf8'));
for (const [kind, valid] of [['accepted', true], ['rejected', false]]) {
  cases[kind].forEach((entry, index) => {
    const file = join(work, `${kind}-${index}.json`);
    writeFileSync(file, JSON.stringify(entry.document, null, 1) + '\n');
    documents.push({ file, label: `${kind}: ${entry.why}`, valid });
  });
}

// One validator run for all documents; ajv reports "<file> valid" or "<file> invalid" for each.
const args = ['validate', '--spec=draft2020', '--strict=true', '--errors=text', '-s', schema];
for (const document of documents) args.push('-d', document.file);
const run = spawnSync(ajv, args, { encoding: 'utf8' });
if (run.error) throw run.error;
const report = `${run.stdout}\n${run.stderr}`;
const verdicts = new Map();
for (const line of report.split('\n')) {
  const match = /^(.*\.json) (valid|invalid)$/.exec(line.trim());
  if (match) verdicts.set(match[1], match[2] === 'valid');
}

const failures = [];
for (const document of documents) {
  const verdict = verdicts.get(document.file);
  if (verdict === undefined) {
    failures.push(`${document.label}: the validator gave no verdict`);
  } else if (verdict !== document.valid) {
    failures.push(`${document.label}: the schema calls it ${verdict ? 'valid' : 'invalid'}`);
  }
  if (quillmap) {
    const drawn = spawnSync(quillmap, ['--input', document.file], { encoding: 'utf8' });
    const malformed = drawn.status === 1 &&
        drawn.stderr.startsWith('Malformed machine specification: ');
    if (document.valid && drawn.status !== 0) {
      failures.push(`${document.label}: quillmap exits ${drawn.status}: ${drawn.stderr.trim()}`);
    } else if (!document.valid && !malformed) {
      failures.push(`${document.label}: quillmap does not reject it as malformed ` +
                    `(status ${drawn.status}, ${JSON.stringify(drawn.stderr.trim())})`);
    }
  }
}

rmSync(work, { recursive: true, force: true });
if (failures.length > 0) {
  console.log(report.trim());
  for (const failure of failures) console.log(`FAIL ${failure}`);
  process.exit(1);
}
console.log(`${documents.length} documents: ${quillmap ? 'the schema and quillmap agree' : 'the schema agrees'} on all`);
