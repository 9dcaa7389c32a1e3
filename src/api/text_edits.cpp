/*
 * Makes, merges and applies edits, each a half-open range [begin, end) of a text and what replaces
 * it. The array and object functions read offsets from a parsed tree and push edits without
 * applying them, so edits for several places can be gathered against one text. That text must be
 * the one the tree was read from, since separators and indentation are copied out of it.
 * apply_edits then sorts the edits and copies the text between them, while composed_edits folds
 * two successive rounds into one by tracking which stretches of the original survive both.
 */
#include "api/text_edits.hpp"

#include <algorithm>
#include <utility>

namespace quillmap {

using format::TreeValue;

void sort_edits(std::vector<TextEdit>& edits) {
  // Stable, so insertions at one offset keep the order they were given in. The tie on `end` puts
  // an insertion [5, 5) before a replacement [5, 8); the other way round, the walk in apply_edits
  // would already stand at 8 and have to go back.
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) {
    return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
  });
}

std::string apply_edits(std::string_view text, std::vector<TextEdit> edits) {
  sort_edits(edits);
  // An upper bound, since removed stretches are not subtracted; it spares the appends a
  // reallocation.
  std::size_t grown = text.size();
  for (const TextEdit& edit : edits) grown += edit.text.size();
  std::string out;
  out.reserve(grown);
  // The text is in memory, so every offset into it fits a size.
  std::size_t at = 0;
  for (const TextEdit& edit : edits) {
    const auto begin = static_cast<std::size_t>(edit.begin);
    // The subtraction is unsigned and needs begin >= at, which sorted edits without overlap
    // ensure.
    out.append(text.substr(at, begin - at));
    out += edit.text;
    at = static_cast<std::size_t>(edit.end);
  }
  out.append(text.substr(at));
  return out;
}

namespace {

// A stretch of a text made by edits: of the original text ([begin, end) in it) or of an edit's
// new text (`added`).
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  // A view into an edit's own string, so the edits must outlive the pieces and stay where they
  // are.
  std::string_view added;
  bool original = true;
  std::size_t size() const { return original ? end - begin : added.size(); }
};

// `text` with `edits` made, as pieces of the text and of the edits' new texts.
std::vector<Piece> pieces_of(std::size_t size, const std::vector<TextEdit>& edits) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  // Expects sorted edits. For size 10 and an edit [3, 5) to "xy" the pieces are original [0, 3),
  // added "xy" and original [5, 10). Empty pieces are left out.
  for (const TextEdit& edit : edits) {
    const auto begin = static_cast<std::size_t>(edit.begin);
    if (begin > at) pieces.push_back(Piece{at, begin, {}, true});
    if (!edit.text.empty()) pieces.push_back(Piece{0, 0, edit.text, false});
    at = static_cast<std::size_t>(edit.end);
  }
  if (at < size) pieces.push_back(Piece{at, size, {}, true});
  return pieces;
}

// The part [from, to) of the text that `pieces` make, appended to `out` as pieces.
void cut(const std::vector<Piece>& pieces, std::size_t from, std::size_t to,
         std::vector<Piece>& out) {
  std::size_t at = 0;
  for (const Piece& piece : pieces) {
    const std::size_t next = at + piece.size();
    // Offsets here count in the made text, and low - at turns them into offsets within the piece.
    // Cutting [4, 7) from original [0, 3), "xy", original [5, 10) gives "y" and original [5, 7).
    const std::size_t low = std::max(at, from);
    const std::size_t high = std::min(next, to);
    if (low < high) {
      out.push_back(piece.original
                        ? Piece{piece.begin + (low - at), piece.begin + (high - at), {}, true}
                        : Piece{0, 0, piece.added.substr(low - at, high - low), false});
    }
    at = next;
    if (at >= to) break;
  }
}

// The edit that replaces [begin, end) of `text` with `by`, less the ends it leaves as they are,
// or nothing when it changes nothing.
void push_changed(std::string_view text, std::size_t begin, std::size_t end, std::string by,
                  std::vector<TextEdit>& edits) {
  std::string_view was = text.substr(begin, end - begin);
  std::size_t head = 0;
  while (head < was.size() && head < by.size() && was[head] == by[head]) ++head;
  std::size_t tail = 0;
  // The tail may use only what the head left over, or a repeated character would count twice: "aa"
  // to "a" has a head of 1 and a tail of 0, which removes just the second a.
  while (tail < was.size() - head && tail < by.size() - head &&
         was[was.size() - 1 - tail] == by[by.size() - 1 - tail]) {
    ++tail;
  }
  if (head == was.size() && head == by.size()) return;
  edits.push_back(TextEdit{begin + head, end - tail, by.substr(head, by.size() - head - tail)});
}

}  // namespace

std::vector<TextEdit> composed_edits(std::string_view text, std::vector<TextEdit> first,
                                     std::vector<TextEdit> second) {
  // Sorting must come before any pieces are made, because it moves the strings that their views
  // point into.
  sort_edits(first);
  sort_edits(second);
  const std::vector<Piece> once = pieces_of(text.size(), first);
  std::size_t once_size = 0;
  for (const Piece& piece : once) once_size += piece.size();
  std::vector<Piece> twice;
  std::size_t at = 0;
  for (const TextEdit& edit : second) {
    // The offsets of `second` count in the text that `first` gives, so they select from `once`,
    // not from `text`.
    cut(once, at, static_cast<std::size_t>(edit.begin), twice);
    if (!edit.text.empty()) twice.push_back(Piece{0, 0, edit.text, false});
    at = static_cast<std::size_t>(edit.end);
  }
  cut(once, at, once_size, twice);
  // What stands between two stretches of the text kept is an edit of it.
  std::vector<TextEdit> edits;
  std::size_t kept = 0;
  std::string between;
  for (const Piece& piece : twice) {
    if (!piece.original) {
      between.append(piece.added);
      continue;
    }
    // Original pieces come in increasing order, so a gap after `kept` is removed text. If `first`
    // inserts at 5 and `second` takes that out again, the pieces [0, 5) and [5, 10) meet with
    // nothing between them, and no edit results.
    if (piece.begin != kept || !between.empty()) {
      push_changed(text, kept, piece.begin, std::move(between), edits);
      // A moved-from string has no specified content, so it is cleared before it collects again.
      between.clear();
    }
    kept = piece.end;
  }
  if (kept != text.size() || !between.empty()) {
    push_changed(text, kept, text.size(), std::move(between), edits);
  }
  return edits;
}

std::string json_string(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : value) {
    // A plain char may be signed; without the cast, bytes from 0x80 up could be negative and pass
    // the test for control characters below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string separator(std::string_view text, const TreeValue& array) {
  const std::vector<TreeValue>& items = array.items;
  if (items.size() >= 2) {
    const TreeValue& before = items[items.size() - 2];
    return std::string(text.substr(before.end, items.back().begin - before.end));
  }
  if (items.size() == 1) {
    // The text from just after the opening bracket to the item. With a line break and two spaces
    // there, the result is a comma, that break and the two spaces.
    const std::string_view lead = text.substr(array.begin + 1, items[0].begin - array.begin - 1);
    if (lead.find('\n') != std::string_view::npos) {
      std::string comma_and_lead(1, ',');
      comma_and_lead += lead;
      return comma_and_lead;
    }
  }
  return ", ";
}

void append_items(std::string_view text, const TreeValue& array,
                  const std::vector<std::string>& items, std::vector<TextEdit>& edits) {
  if (items.empty()) return;
  if (array.items.empty()) {
    std::string joined;
    for (const std::string& item : items) {
      if (!joined.empty()) joined += ", ";
      joined += item;
    }
    // Replaces all that stands between the brackets, so blanks in an empty array go: [ ] with 1
    // and 2 becomes [1, 2].
    edits.push_back(TextEdit{array.begin + 1, array.end - 1, std::move(joined)});
    return;
  }
  const std::string between = separator(text, array);
  std::string added;
  for (const std::string& item : items) added += between + item;
  // Inserting right at the last item's end leaves the space or line break before the closing
  // bracket in place.
  const std::size_t at = array.items.back().end;
  edits.push_back(TextEdit{at, at, std::move(added)});
}

void prepend_items(std::string_view text, const TreeValue& array,
                   const std::vector<std::string>& items, std::vector<TextEdit>& edits) {
  if (items.empty()) return;
  if (array.items.empty()) return append_items(text, array, items, edits);
  const std::string between = separator(text, array);
  std::string added;
  for (const std::string& item : items) {
    added += item;
    added += between;
  }
  const std::size_t at = array.items.front().begin;
  edits.push_back(TextEdit{at, at, std::move(added)});
}

namespace {

// The spaces and tabs that begin the line `at` stands on.
std::string_view indentation(std::string_view text, std::size_t at) {
  // The search starts before `at`, and the test for 0 keeps at - 1 from wrapping round to a search
  // of the whole text.
  const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const std::size_t line = newline == std::string_view::npos ? 0 : newline + 1;
  std::size_t end = line;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return text.substr(line, end - line);
}

}  // namespace

void append_by_lines(std::string_view text, const TreeValue& outer, const TreeValue& array,
                     const std::vector<std::string>& items, std::vector<TextEdit>& edits) {
  if (items.empty()) return;
  const std::string_view before = text.substr(outer.begin, array.begin - outer.begin);
  if (!array.items.empty() || before.find('\n') == std::string_view::npos) {
    return append_items(text, array, items, edits);
  }
  const std::string_view outside = indentation(text, outer.begin);
  const std::string_view inside = indentation(text, array.begin);
  std::string step = "  ";
  // If `outer`'s line is indented by 2 and the array's by 4, the step is 2 and items go at 6. The
  // prefix test keeps the two-space default when the indentations mix tabs and spaces differently.
  if (inside.size() > outside.size() && inside.starts_with(outside)) {
    step.clear();
    step.append(inside.substr(outside.size()));
  }
  std::string lines;
  for (const std::string& item : items) {
    lines += lines.empty() ? "\n" : ",\n";
    lines += inside;
    lines += step;
    lines += item;
  }
  lines += '\n';
  lines += inside;
  edits.push_back(TextEdit{array.begin + 1, array.end - 1, std::move(lines)});
}

void truncate_items(const TreeValue& array, std::size_t count, std::vector<TextEdit>& edits) {
  const std::vector<TreeValue>& items = array.items;
  if (count >= items.size()) return;
  // Handled apart because items[count - 1] needs an item that stays; this also clears the blanks
  // inside the brackets.
  if (count == 0) {
    edits.push_back(TextEdit{array.begin + 1, array.end - 1, ""});
    return;
  }
  edits.push_back(TextEdit{items[count - 1].end, items.back().end, ""});
}

namespace {

// Takes out runs of the parts [begin(i), end(i)) of a list of `count`: a run in the middle with
// the separator after it, a run at the end with the one before it.
template <class Begin, class End>
void remove_runs(std::size_t count, const std::vector<std::size_t>& drop, Begin begin, End end,
                 std::vector<TextEdit>& edits) {
  const auto dropped = [&](std::size_t i) {
    // The binary search is why `drop` must be in increasing order.
    return std::binary_search(drop.begin(), drop.end(), i);
  };
  for (std::size_t first = 0; first < count; ++first) {
    if (!dropped(first)) continue;
    std::size_t last = first;
    while (last + 1 < count && dropped(last + 1)) ++last;
    // Of four parts, dropping 1 and 2 removes [begin(1), begin(3)), and dropping 2 and 3 removes
    // [end(1), end(3)). Either way the parts that stay keep one separator between them.
    if (last + 1 < count) {
      edits.push_back(TextEdit{begin(first), begin(last + 1), ""});
    } else {
      // first - 1 exists because the callers deal with dropping everything themselves, so a run
      // that reaches the end starts after a part that stays.
      edits.push_back(TextEdit{end(first - 1), end(last), ""});
    }
    first = last;
  }
}

}  // namespace

void remove_items(const TreeValue& array, const std::vector<std::size_t>& drop,
                  std::vector<TextEdit>& edits) {
  const std::vector<TreeValue>& items = array.items;
  if (drop.empty()) return;
  // Compares only the counts, so `drop` must hold distinct indices that are within the array.
  if (drop.size() >= items.size()) return truncate_items(array, 0, edits);
  remove_runs(
      items.size(), drop, [&](std::size_t i) { return items[i].begin; },
      [&](std::size_t i) { return items[i].end; }, edits);
}

void remove_members(const TreeValue& object, const std::vector<std::size_t>& drop,
                    std::vector<TextEdit>& edits) {
  const auto& members = object.members;
  if (drop.empty()) return;
  if (drop.size() >= members.size()) {
    edits.push_back(TextEdit{object.begin + 1, object.end - 1, ""});
    return;
  }
  // A member runs from the start of its key to the end of its value, so both go together.
  remove_runs(
      members.size(), drop, [&](std::size_t i) { return members[i].key_begin; },
      [&](std::size_t i) { return members[i].value.end; }, edits);
}

TextEdit added_member(std::string_view text, const TreeValue& object, std::string_view key,
                      std::string_view value) {
  const auto& members = object.members;
  std::string entry;
  if (members.empty()) {
    entry = json_string(key) + ": " + std::string(value);
    // A pure insertion after the opening brace: unlike append_items, it keeps blanks already
    // inside the empty object.
    return TextEdit{object.begin + 1, object.begin + 1, std::move(entry)};
  }
  const format::TreeMember& last = members.back();
  if (members.size() >= 2) {
    const std::size_t from = members[members.size() - 2].value.end;
    entry = text.substr(from, last.key_begin - from);
  } else {
    entry = ", ";
  }
  entry += json_string(key);
  // Copies the spacing round the last colon. Adding c with value 3 to {"a": 1, "b" :2} inserts ,
  // "c" :3 after the 2.
  entry += text.substr(last.key_end, last.value.begin - last.key_end);
  entry += value;
  return TextEdit{last.value.end, last.value.end, std::move(entry)};
}

}  // namespace quillmap
