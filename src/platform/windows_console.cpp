/*
 * Finds out what a standard stream is and writes text to it in the form it takes. examine_stream
 * fills a StreamKind, which write_to_stream reads to choose between raw bytes, UTF-16 with its
 * escape sequences, and UTF-16 with attribute changes. Console text passes through wtf8_to_utf16
 * in stack-sized pieces; under attributes, write_with_attributes first cuts it at the escape
 * sequences and hands the plain parts to the same converter through ConsoleAttributeSink.
 * restore_console_mode belongs after the last styled write, since a switched console reads escapes
 * only while its mode holds.
 */
#include "platform/windows_console.hpp"

#include "text/utf8.hpp"

namespace quillmap::platform::windows {

std::string to_wtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps the value within 16 bits, so the surrogate ranges compare correctly whatever
    // the sign or width of wchar_t.
    char32_t c = static_cast<std::uint16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<std::uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        // The extra ++i keeps the low half from being encoded again.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A surrogate left on its own is written as the code point it is: that is WTF-8.
    quillmap::text::append_utf8(out, c);
  }
  return out;
}

namespace {
constexpr wchar_t kReplacement = static_cast<wchar_t>(0xFFFD);

// Plain char may be signed, and then a byte such as 0xE2 would be negative and miss every range
// test.
unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// The length of the valid sequence at the start of `text`, or 0. The second byte carries the
// limits that keep out overlong forms and code points above U+10FFFF; surrogates (ED A0..BF)
// are valid, as WTF-8 has them.
std::size_t sequence_length(std::string_view text) {
  // `text` must not be empty; wtf8_to_utf16 checks that before each call.
  const unsigned char lead = byte_at(text, 0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would be U+07FF, which fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // F4 90 80 80 would be U+110000, just past the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // This test has to come before the reads of the later bytes.
  if (text.size() < length) return 0;
  if (byte_at(text, 1) < low || byte_at(text, 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte_at(text, k) & 0xC0) != 0x80) return 0;
  }
  return length;
}
}  // namespace

std::size_t wtf8_to_utf16(std::string_view& text, std::span<wchar_t> out) {
  std::size_t written = 0;
  while (!text.empty() && written < out.size()) {
    const std::size_t length = sequence_length(text);
    if (length == 0) {
      out[written++] = kReplacement;
      // Only one byte goes, so good text after a broken sequence survives: E2 82 41 becomes
      // U+FFFD, U+FFFD, A.
      text.remove_prefix(1);
      continue;
    }
    // The mask strips the length bits from the lead, and each later byte adds six bits: E2 82 AC
    // goes 0x2, 0x82, 0x20AC.
    std::uint32_t c = length == 1   ? byte_at(text, 0)
                      : length == 2 ? (byte_at(text, 0) & 0x1Fu)
                      : length == 3 ? (byte_at(text, 0) & 0x0Fu)
                                    : (byte_at(text, 0) & 0x07u);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte_at(text, k) & 0x3Fu);
    if (c >= 0x10000) {
      // The character is still in `text` at this point, so the next call begins with it.
      if (out.size() - written < 2) break;
      c -= 0x10000;
      // For U+1F600 the remainder is 0xF600: its top ten bits 0x3D give D83D, its low ten 0x200
      // give DE00.
      out[written++] = static_cast<wchar_t>(0xD800 + (c >> 10));
      out[written++] = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[written++] = static_cast<wchar_t>(c);
    }
    text.remove_prefix(length);
  }
  return written;
}

std::wstring from_wtf8(std::string_view text) {
  std::wstring out;
  // Never more code units than bytes.
  out.resize(text.size());
  // Four bytes make at most two units, so a pair always finds room and the whole text is consumed.
  const std::size_t written = wtf8_to_utf16(text, out);
  out.resize(written);
  return out;
}

StreamKind examine_stream(ConsoleCalls& calls, const std::optional<std::string>& term) {
  StreamKind kind;
  if (const std::optional<std::uint32_t> mode = calls.console_mode()) {
    kind.terminal = true;
    kind.console = true;
    // switched_from stays empty here, so a mode that was already on is not turned off at the end.
    if ((*mode & kVirtualTerminalProcessing) != 0) return kind;
    if (calls.set_console_mode(*mode | kVirtualTerminalProcessing)) {
      // Recorded only once the switch has succeeded, and without the added bit.
      kind.switched_from = *mode;
      return kind;
    }
    // With any other TERM the styling stays Escapes even though the console refused the mode.
    if (!term.has_value() || *term == "cygwin") kind.styling = Styling::Attributes;
    return kind;
  }
  if (const std::optional<std::wstring> name = calls.pipe_name()) {
    kind.terminal = is_pseudo_terminal_pipe_name(*name);
  }
  return kind;
}

void restore_console_mode(ConsoleCalls& calls, StreamKind& kind) {
  if (!kind.switched_from) return;
  (void)calls.set_console_mode(*kind.switched_from);
  kind.switched_from.reset();
}

namespace {
bool is_hex_digit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}
bool is_decimal_digit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

// Takes `prefix` off the front of `name`.
bool take(std::wstring_view& name, std::wstring_view prefix) {
  // substr clamps to the length of `name`, so a shorter name simply compares unequal.
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  return true;
}

// Takes a run of at least one character of the kind off the front of `name`.
template <class Kind>
bool take_run(std::wstring_view& name, Kind kind) {
  std::size_t length = 0;
  while (length < name.size() && kind(name[length])) ++length;
  name.remove_prefix(length);
  return length > 0;
}
}  // namespace

bool is_pseudo_terminal_pipe_name(std::wstring_view name) {
  // A failed take leaves `name` untouched, so the second prefix is tried on the whole name.
  if (!take(name, L"\\msys-") && !take(name, L"\\cygwin-")) return false;
  // Each step eats its part in order: `\msys-1a2b-pty0-to-master` is down to `-to-master` after
  // this line.
  if (!take_run(name, is_hex_digit) || !take(name, L"-pty") || !take_run(name, is_decimal_digit)) {
    return false;
  }
  return name == L"-to-master" || name == L"-from-master";
}

namespace {
// Codes build on each other from left to right: with 0x0007 current, "1;31" gives 0x000F and then
// 0x000C.
std::uint16_t apply(std::string_view parameters, std::uint16_t current, std::uint16_t original) {
  constexpr std::uint16_t foreground = kForegroundRed | kForegroundGreen | kForegroundBlue;
  if (parameters.empty()) return original;
  std::size_t start = 0;
  // The bound includes the size so that an empty last code counts: "1;" sets intensity and then
  // resets to `original`.
  while (start <= parameters.size()) {
    std::size_t end = parameters.find(';', start);
    if (end == std::string_view::npos) end = parameters.size();
    const std::string_view code = parameters.substr(start, end - start);
    if (code.empty() || code == "0") {
      current = original;
    } else if (code == "1") {
      current |= kForegroundIntensity;
    } else if (code == "4") {
      current |= kUnderscore;
    } else if (code == "31") {
      // Only the three colour bits are replaced; intensity, underscore and background stay.
      current = static_cast<std::uint16_t>((current & ~foreground) | kForegroundRed);
    } else if (code == "32") {
      current = static_cast<std::uint16_t>((current & ~foreground) | kForegroundGreen);
    } else if (code == "33") {
      current =
          static_cast<std::uint16_t>((current & ~foreground) | kForegroundRed | kForegroundGreen);
    }
    start = end + 1;
  }
  return current;
}
}  // namespace

bool write_with_attributes(std::string_view data, std::uint16_t original, AttributeSink& sink) {
  std::uint16_t current = original;
  while (!data.empty()) {
    const std::size_t escape = data.find("\x1b[");
    // Also true when no escape is left: npos makes substr yield all the remaining text.
    if (escape != 0) {
      if (!sink.write_text(data.substr(0, escape))) {
        // The console must not keep a look of ours once the program has given up on it.
        if (current != original) sink.set_attributes(original);
        return false;
      }
      if (escape == std::string_view::npos) break;
      data.remove_prefix(escape);
    }
    // The parameters are digits and semicolons; the sequence ends at its final byte.
    std::size_t final_byte = 2;
    while (final_byte < data.size() &&
           (data[final_byte] == ';' || (data[final_byte] >= '0' && data[final_byte] <= '9'))) {
      ++final_byte;
    }
    // Leaving here keeps the reads of data[final_byte] below within bounds.
    if (final_byte == data.size()) break;
    if (data[final_byte] == 'm') {
      const std::uint16_t next = apply(data.substr(2, final_byte - 2), current, original);
      if (next != current) sink.set_attributes(next);
      current = next;
    }
    data.remove_prefix(final_byte + 1);
  }
  if (current != original) sink.set_attributes(original);
  return true;
}

namespace {
// The console text of a whole buffer, piece by piece. A result without an error and with a
// count of 0 is a console that took nothing.
WriteResult write_console_text(std::string_view text, StreamWrites& writes) {
  const std::size_t size = text.size();
  wchar_t units[kConsolePieceUnits];
  while (!text.empty()) {
    std::wstring_view piece(units, wtf8_to_utf16(text, units));
    // The console may take part of a piece, so the rest is offered again before more text is
    // converted.
    while (!piece.empty()) {
      const WriteResult result = writes.write_units(piece);
      // Stopping on a count of 0 keeps this loop from spinning on a console that takes nothing.
      if (result.error != 0 || result.count == 0) return {0, result.error};
      // remove_prefix past the end is undefined, hence the clamp.
      piece.remove_prefix(result.count < piece.size() ? result.count : piece.size());
    }
  }
  return {size, 0};
}

// The text pieces of the attribute fallback go to the console as UTF-16 too.
class ConsoleAttributeSink final : public AttributeSink {
 public:
  explicit ConsoleAttributeSink(StreamWrites& writes) : writes_(writes) {}
  bool write_text(std::string_view text) override {
    failure = write_console_text(text, writes_);
    // `text` is never empty here, as write_with_attributes skips empty parts, so a count of 0
    // always means failure.
    return failure.count == text.size();
  }
  void set_attributes(std::uint16_t attributes) override { writes_.set_attributes(attributes); }
  // Holds the result of the latest write, from which write_to_stream takes the error.
  WriteResult failure;

 private:
  StreamWrites& writes_;
};
}  // namespace

WriteResult write_to_stream(const StreamKind& kind, std::uint16_t original, std::string_view data,
                            StreamWrites& writes) {
  if (!kind.console) return writes.write_bytes(data);
  if (kind.styling == Styling::Escapes) return write_console_text(data, writes);
  ConsoleAttributeSink sink(writes);
  // The count is 0 on failure even if earlier parts reached the console.
  if (!write_with_attributes(data, original, sink)) return {0, sink.failure.error};
  return {data.size(), 0};
}

}  // namespace quillmap::platform::windows
