// What kind of machine it is, in one line under the picture, from the library's analysis:
// "Deterministic, complete", or where it is not ("Nondeterministic: from q0 on a to q1 and q2").
// Each place is a link: choosing it marks its state and transitions in the picture.

const SVG = 'http://www.w3.org/2000/svg';

const nameOf = (map, k) => map.states[k].name;
const endOf = (t) => (t.type === 'self-arc' ? t.state : t.to);

function listed(names) {
  return names.length <= 1 ? names.join('') : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

// The places the analysis names, each { text, state, transitions }.
function placesOf({ map, analysis }) {
  const places = [];
  for (const { state, symbol, transitions } of analysis.nondeterminism) {
    const to = [...new Set(transitions.map((t) => endOf(map.transitions[t])))];
    const on = symbol === '' ? 'without input' : `on ${symbol}`;
    places.push({ kind: 'nondeterministic', text: `from ${nameOf(map, state)} ${on} to ${listed(to)}`, state, transitions });
  }
  for (const { state, symbols, count } of analysis.missing) {
    const more = count > symbols.length ? ` and ${count - symbols.length} more` : '';
    places.push({ kind: 'incomplete', text: `${nameOf(map, state)} reads no ${listed(symbols)}${more}`, state, transitions: [] });
  }
  return places;
}

export function attachAnalysisLine(page) {
  const line = document.getElementById('analysis-line');

  function mark(place) {
    const svg = page.shownSvg();
    if (svg === null) return;
    for (const old of svg.querySelectorAll(':scope > g[data-qm-overlay] > .qm-analysis')) old.remove();
    if (place === null) return;
    const { map, svg: text } = page.inspection;
    const begin = text.indexOf(' d="') + 4;
    const data = text.slice(begin, text.indexOf('"', begin));
    const parts = [map.states[place.state], ...place.transitions.map((t) => map.transitions[t])];
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('class', 'qm-analysis');
    path.setAttribute('d', parts.map(({ path: range }) => data.slice(range.begin, range.end)).join(' '));
    page.overlay().append(path);
  }

  function link(place) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'qm-place';
    button.textContent = place.text;
    button.addEventListener('click', () => mark(place));
    return button;
  }

  // What the line shows, to leave it be when a new drawing says the same.
  let shownKey = null;

  function show() {
    const inspection = page.inspection;
    if (inspection === null) {
      shownKey = null;
      return line.replaceChildren();
    }
    const { deterministic, complete } = inspection.analysis;
    const places = placesOf(inspection);
    const parts = [deterministic ? 'Deterministic' : 'Nondeterministic', complete ? ', complete' : ', incomplete'];
    const shown = [...places.filter((p) => p.kind === 'nondeterministic').slice(0, 3),
                   ...places.filter((p) => p.kind === 'incomplete').slice(0, 3)];
    const nodes = [document.createTextNode(parts.join('') + (shown.length === 0 ? '' : ': '))];
    shown.forEach((place, i) => {
      if (i !== 0) nodes.push(document.createTextNode('; '));
      nodes.push(link(place));
    });
    if (places.length > shown.length) nodes.push(document.createTextNode(`; ${places.length - shown.length} more`));
    const key = JSON.stringify([parts, shown, places.length]);
    if (key !== shownKey) line.replaceChildren(...nodes);
    shownKey = key;
    mark(null);
  }

  page.onDrawn(show);
}
