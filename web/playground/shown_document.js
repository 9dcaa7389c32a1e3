// The diagram shown in the page, brought up to date in place from each new document instead of
// replaced: the root <svg> element stays, and of its children (the background rect, the style,
// the one path, a text per state, start and transition) only those whose markup changed are
// touched, their attributes and text set through the DOM. A new document of a large machine
// differs from the last in a few texts and the path's data, and the browser then lays out and
// styles just those, where putting the whole document in the page again costs it every text.
//
// The document is quillmap's own output: flat, one root with childless children, attribute
// values in double quotes, and text with `&`, `<` and `>` written as entities. It is split
// here with string searches, never put in the page as markup, so the names and labels it
// quotes only ever reach the page as text.

const SVG_NS = 'http://www.w3.org/2000/svg';

// The root's start tag and the markup of each child, as written: { root, children }.
export function splitDocument(svg) {
  const rootEnd = svg.indexOf('>') + 1;
  const close = svg.lastIndexOf('</svg>');
  const children = [];
  let at = rootEnd;
  while (at < close) {
    const tagEnd = svg.indexOf('>', at);
    let end;
    if (svg[tagEnd - 1] === '/') {
      end = tagEnd + 1;
    } else {
      const nameEnd = svg.slice(at + 1, tagEnd + 1).search(/[\s/>]/) + at + 1;
      const closing = `</${svg.slice(at + 1, nameEnd)}>`;
      end = svg.indexOf(closing, tagEnd) + closing.length;
    }
    children.push(svg.slice(at, end));
    at = end;
  }
  return { root: svg.slice(0, rootEnd), children };
}

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: '\'' };

// Text as the HTML parser reads it out of markup: entities decoded, line ends as line feeds and
// NUL as U+FFFD, so that an updated element holds what a freshly parsed one would.
function decoded(text) {
  if (text.includes('&')) text = text.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => ENTITIES[name]);
  if (text.includes('\r')) text = text.replace(/\r\n?/g, '\n');
  if (text.includes('\0')) text = text.replaceAll('\0', '\uFFFD');
  return text;
}

// An element's markup read into { name, attributes: [[name, value]], text }.
export function parseElement(markup) {
  const tagEnd = markup.indexOf('>');
  const selfClosing = markup[tagEnd - 1] === '/';
  const tag = markup.slice(1, selfClosing ? tagEnd - 1 : tagEnd);
  const name = /^[^\s/>]+/.exec(tag)[0];
  const attributes = [];
  for (const [, attribute, value] of tag.slice(name.length).matchAll(/([^\s=]+)="([^"]*)"/g)) {
    attributes.push([attribute, decoded(value)]);
  }
  const text = selfClosing ? '' : decoded(markup.slice(tagEnd + 1, markup.lastIndexOf('</')));
  return { name, attributes, text };
}

// Gives `element` exactly `attributes`, in their order (so that it serialises as a freshly
// parsed element would), touching none that already hold their value.
function setAttributes(element, attributes) {
  const current = element.attributes;
  let inOrder = current.length === attributes.length;
  for (let i = 0; inOrder && i < attributes.length; ++i) {
    inOrder = current[i].name === attributes[i][0];
  }
  if (!inOrder) {
    while (current.length > 0) element.removeAttribute(current[0].name);
  }
  for (const [name, value] of attributes) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }
}

function createElement(markup) {
  const { name, attributes, text } = parseElement(markup);
  const element = document.createElementNS(SVG_NS, name);
  setAttributes(element, attributes);
  if (text !== '') element.textContent = text;
  return element;
}

function updateElement(element, markup) {
  const { name, attributes, text } = parseElement(markup);
  if (element.localName !== name) {
    const replacement = createElement(markup);
    element.replaceWith(replacement);
    return replacement;
  }
  setAttributes(element, attributes);
  if (element.textContent !== text) element.textContent = text;
  return element;
}

// Shows `svg` in `container`, whose document was split into `shown` (splitDocument's result,
// or null when nothing is shown), and returns the split of `svg` for the next update. Elements
// that are not part of the document, marked with `data-qm-overlay`, stay where they are, after
// the document's own children.
export function showDocument(container, svg, shown) {
  const next = splitDocument(svg);
  const root = container.querySelector(':scope > svg');
  if (shown === null || root === null) {
    // The first document, parsed by the browser once; every later one is an update of it.
    container.innerHTML = svg;
    return next;
  }
  if (next.root !== shown.root) setAttributes(root, parseElement(`${next.root}</svg>`).attributes);
  let child = root.firstElementChild;
  const skipOverlay = () => {
    while (child !== null && child.hasAttribute('data-qm-overlay')) child = child.nextElementSibling;
  };
  skipOverlay();
  const added = document.createDocumentFragment();
  for (let i = 0; i < next.children.length; ++i) {
    const markup = next.children[i];
    if (child === null) {
      added.append(createElement(markup));
      continue;
    }
    if (markup !== shown.children[i]) child = updateElement(child, markup);
    child = child.nextElementSibling;
    skipOverlay();
  }
  while (child !== null) {
    const following = child.nextElementSibling;
    child.remove();
    child = following;
    skipOverlay();
  }
  root.insertBefore(added, root.querySelector(':scope > [data-qm-overlay]'));
  return next;
}
