// Machines that do not draw, each with what the playground shows of its fault: the heading
// (place, reason and, for an unknown state, the member) and the excerpt of its line with carets
// under the token. Places are the editor's: CR, CRLF and LF each end a line, a column is a
// character (a tab one, `é` and `𝑥` one each). Shared by the test of the panel's text and the
// page's.

const tail = '"accept": [], "transitions": []}';
const twoStates = (transitions) =>
  `{"states": [["a", "b"]], "accept": [], "start": "a", "transitions": [\n${transitions}]}`;
const notString = 'Malformed machine specification: invalid type: integer `7`, expected a string';

export const faults = [
  { name: 'a line ended by CR alone', text: `{"states": [["a"]],\r"start": 7,\r${tail}`,
    heading: `Line 2, column 10: ${notString}`,
    excerpt: ['   2 | "start": 7,', '     |          ^'] },
  { name: 'lines ended by CRLF', text: `{"states": [["a"]],\r\n"start": 7,\r\n${tail}`,
    heading: `Line 2, column 10: ${notString}`,
    excerpt: ['   2 | "start": 7,', '     |          ^'] },
  { name: 'two tabs before the fault', text: `{"states": [["a"]],\n\t\t"start": 7, ${tail}`,
    heading: `Line 2, column 12: ${notString}`,
    excerpt: [`   2 | \t\t"start": 7, ${tail}`, '     | \t\t         ^'] },
  { name: 'characters of two, three and four bytes before the fault',
    text: `{"states": [["é𝑥ü"]], "start": 7, ${tail}`,
    heading: `Line 1, column 32: ${notString}`,
    excerpt: [`   1 | {"states": [["é𝑥ü"]], "start": 7, ${tail}`, `     | ${' '.repeat(31)}^`] },
  { name: 'a line feed inside a string', text: `{"states": [["a\nb"]], "start": "a", ${tail}`,
    heading: 'Line 1, column 16: Malformed machine specification: control character '
      + '(\\u0000-\\u001F) found while parsing a string',
    excerpt: ['   1 | {"states": [["a', `     | ${' '.repeat(15)}^`] },
  { name: 'a member given twice, at its second key',
    text: `{"start": "a", "start": "b", "states": [["a"]], ${tail}`,
    heading: 'Line 1, column 16: Malformed machine specification: duplicate field `start`',
    excerpt: [`   1 | {"start": "a", "start": "b", "states": [["a"]], ${tail}`,
              `     | ${' '.repeat(15)}^^^^^^^`] },
  { name: 'a label given twice in a transition, at its second key',
    text: twoStates('  {"type": "straight", "from": "a", "to": "b", "label": "x", "label": "y"}'),
    heading: 'Line 2, column 62: Malformed machine specification: duplicate field `label`',
    excerpt: ['   2 |   {"type": "straight", "from": "a", "to": "b", "label": "x", "label": "y"}]}',
              `     | ${' '.repeat(61)}^^^^^^^`] },
  { name: 'an unknown state in `from`',
    text: twoStates('  {"type": "straight", "from": "a", "to": "b", "label": "x"},\n'
      + '  {"type": "straight", "from": "zz", "to": "b", "label": "y"}'),
    heading: 'Line 3, column 32: Unknown start state \'zz\' (attempting to connect \'zz\' to \'b\') '
      + 'in `from` of transition 2',
    excerpt: ['   3 |   {"type": "straight", "from": "zz", "to": "b", "label": "y"}]}',
              `     | ${' '.repeat(31)}^^^^`] },
  { name: 'an unknown state in `state`',
    text: twoStates('  {"type": "self-arc", "state": "c", "label": "x", "position": "top"}'),
    heading: 'Line 2, column 33: Unknown state \'c\' (attempting to connect to itself) '
      + 'in `state` of transition 1',
    excerpt: ['   2 |   {"type": "self-arc", "state": "c", "label": "x", "position": "top"}]}',
              `     | ${' '.repeat(32)}^^^`] },
  { name: 'an unknown start state', text: `{"states": [["a"]],\n "start": "nowhere", ${tail}`,
    heading: 'Line 2, column 11: Unknown start state \'nowhere\' in `start`',
    excerpt: [`   2 |  "start": "nowhere", ${tail}`, `     | ${' '.repeat(10)}^^^^^^^^^`] },
  { name: 'a trailing comma, a line before where the reader stops',
    text: `{"states": [["a"]], "start": "a",\n ${tail.slice(0, -1)},\n}`,
    heading: 'Line 2, column 33: Malformed machine specification: trailing comma',
    excerpt: ['   2 |  "accept": [], "transitions": [],', `     | ${' '.repeat(32)}^`] },
];
