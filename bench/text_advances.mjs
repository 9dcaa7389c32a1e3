#!/usr/bin/env node
// Measures in chromium what the map's text boxes are estimated from, and how far the estimate
// is from what the browser lays out: the advance of each character from space to tilde in the
// browser's default face (regular and bold), and for a list of typical names and labels the
// boxes of <text> elements styled as the document styles them, against the estimate.
//
//   node bench/text_advances.mjs [FAMILY]     (FAMILY, e.g. sans-serif, replaces the default)
//
// Needs chromium and playwright-core (npm ci --prefix tests/browser).

import { findChromium } from '../tests/browser/chromium.mjs';

const { chromium } = await import('../tests/browser/node_modules/playwright-core/index.mjs');
const family = process.argv[2] ?? '';
const names = ['idle', 'busy', 'done', 'go', 'stop', 'tick', 'finish', 'red', 'green', 'amber',
  'wait', 'slow', 'locked', 'unlocked', 'coin', 'push', '0', '5', '10', '15', '+5', '+10',
  'vend', 'q0', 'q1', 's0', 's12', 'A', 'B', 'a', 'b', '0,1', 'a|b', 'start', 'end', 'open',
  'closed', 'error', 'ready', 'running', 'paused', 'waiting', 'init', 'accept', 'reject', 'on',
  'off', 'ack', 'timeout', 'retry', 'ok', 'empty', 'full', 'Idle', 'Ready', 'S0', 'even', 'odd',
  'red+amber', 'pedestrian', 'reset', 'a,b', 'connected', 'login', 'logout', 'submit',
  'pending', 'active', 'mod 0', 'rem 1', '1/0', 'a/x', 'TCP', 'SYN', 'ESTAB', 'CLOSE_WAIT',
  'heating', 'off-peak', 'hit', 'miss'];
const classes = [['state', 'class="state"', 24, true], ['final', 'class="state final"', 24, false],
  ['self-arrow', 'class="self-arrow"', 13, true], ['label', '', 16, true]];

const browser = await chromium.launch({ executablePath: findChromium(), args: ['--no-sandbox'] });
const page = await browser.newPage();
const style = 'text{text-anchor:middle;dominant-baseline:middle}.state{font-size:x-large}' +
  '.state.final{font-weight:bold}.self-arrow{font-size:small}' +
  (family ? `text{font-family:${family}}` : '');
let body = `<svg width="2000" height="2000"><style>${style}</style><text id="probe" x="10" y="500" style="font-size:100px"></text>`;
for (const [, attribute] of classes) {
  for (const name of names) body += `<text x="1000" y="1000" ${attribute}>${name}</text>`;
}
await page.setContent(`<!doctype html><body style="margin:0">${body}</svg></body>`);
const measured = await page.evaluate(() => {
  const probe = document.getElementById('probe');
  const advance = (text, bold) => {
    probe.style.fontWeight = bold ? 'bold' : 'normal';
    probe.textContent = text;
    return probe.getComputedTextLength() / 100;
  };
  const table = (bold) => Array.from({ length: 95 }, (_, k) =>
    k === 0 ? advance('a a', bold) - advance('aa', bold) : advance(String.fromCharCode(32 + k), bold));
  const boxes = [...document.querySelectorAll('text:not(#probe)')].map((e) => {
    const b = e.getBBox();
    return [b.x - 1000, b.y - 1000, b.width, b.height];
  });
  return { regular: table(false), bold: table(true), boxes, face: getComputedStyle(probe).fontFamily };
});
await browser.close();

const thousandths = (row) => row.map((v) => Math.round(v * 1000)).join(', ');
console.log(`face: ${measured.face}`);
console.log(`regular: ${thousandths(measured.regular)}`);
console.log(`bold:    ${thousandths(measured.bold)}`);
// The estimate as the map makes it, from the tables just measured.
let k = 0;
for (const [name, , size, regular] of classes) {
  const table = regular ? measured.regular : measured.bold;
  const widths = [];
  const tops = [];
  const bottoms = [];
  for (const text of names) {
    const [, y, w, h] = measured.boxes[k++];
    const ems = [...text].reduce((sum, c) => sum + table[c.charCodeAt(0) - 32], 0);
    widths.push(Math.abs(ems * size - w) / w);
    tops.push(-y / size);
    bottoms.push((y + h) / size);
  }
  const mean = widths.reduce((a, b) => a + b) / widths.length;
  console.log(`${name} (${size}): width error mean ${(100 * mean).toFixed(2)}%, ` +
    `worst ${(100 * Math.max(...widths)).toFixed(1)}%; top ${Math.min(...tops).toFixed(3)}..` +
    `${Math.max(...tops).toFixed(3)} em above, bottom ${Math.min(...bottoms).toFixed(3)}..` +
    `${Math.max(...bottoms).toFixed(3)} em below`);
}
