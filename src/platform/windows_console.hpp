// The decisions of the Windows side of the seam about consoles and pseudo-terminal pipes, and
// the text conversions between the system's UTF-16 and the program's WTF-8, kept apart from the
// calls of the system so that tests can play both a console that takes escape sequences and one
// that refuses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace quillmap::platform::windows {

// UTF-16 to WTF-8: a surrogate without its partner is encoded as the code point it is.
std::string to_wtf8(std::wstring_view text);

// WTF-8 (and so UTF-8) to UTF-16, as many whole characters as `out` holds: they are taken off
// the front of `text`, and the number of code units written is returned. A surrogate pair is
// never split at the end of `out`, so `out` must hold at least two units. Every surrogate
// encoded on its own becomes that code unit; a byte that starts no valid sequence (a stray
// continuation byte, an overlong form, a code point above U+10FFFF, a sequence cut short)
// becomes U+FFFD and the next byte is looked at afresh.
std::size_t wtf8_to_utf16(std::string_view& text, std::span<wchar_t> out);
// The whole of `text` by the same rules.
std::wstring from_wtf8(std::string_view text);

// The calls of the system that tell what a standard stream is, for one stream's handle.
class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  // The console mode (GetConsoleMode), or nothing when the handle is no console.
  virtual std::optional<std::uint32_t> console_mode() = 0;
  // SetConsoleMode; false when the console refuses the mode.
  virtual bool set_console_mode(std::uint32_t mode) = 0;
  // The name of the pipe the handle is (FileNameInfo), or nothing when it is no pipe.
  virtual std::optional<std::wstring> pipe_name() = 0;
};

inline constexpr std::uint32_t kVirtualTerminalProcessing = 0x0004;

// How the escape sequences of styled text reach the stream: as they are, or turned into the
// console's own text attributes.
enum class Styling { Escapes, Attributes };

struct StreamKind {
  bool terminal = false;
  // A console takes text as UTF-16; anything else takes the bytes as they are.
  bool console = false;
  Styling styling = Styling::Escapes;
  // The mode of a console that examine_stream switched to escape-sequence processing, to be
  // set back before the process ends.
  std::optional<std::uint32_t> switched_from;
};

// A console is switched to escape-sequence processing; one that refuses gets its text
// attributes set instead when TERM is absent or "cygwin". A pipe counts as a terminal when it
// is an MSYS or Cygwin pseudo-terminal, which passes escape sequences on as they are.
StreamKind examine_stream(ConsoleCalls& calls, const std::optional<std::string>& term);

// Sets a console that examine_stream switched back to the mode it had, once: a later call does
// nothing, and neither does one for a stream whose mode was never changed.
void restore_console_mode(ConsoleCalls& calls, StreamKind& kind);

// `\msys-<hex>-pty<N>-to-master` or `-from-master`, and the same with `cygwin` for `msys`.
bool is_pseudo_terminal_pipe_name(std::wstring_view name);

// Console text attributes (the WORD of SetConsoleTextAttribute).
inline constexpr std::uint16_t kForegroundBlue = 0x0001;
inline constexpr std::uint16_t kForegroundGreen = 0x0002;
inline constexpr std::uint16_t kForegroundRed = 0x0004;
inline constexpr std::uint16_t kForegroundIntensity = 0x0008;
inline constexpr std::uint16_t kUnderscore = 0x8000;

// Where text written with attributes goes.
class AttributeSink {
 public:
  virtual ~AttributeSink() = default;
  // False when the text could not be written; the rest is then dropped.
  virtual bool write_text(std::string_view text) = 0;
  virtual void set_attributes(std::uint16_t attributes) = 0;
};

// Writes `data`, whose styling is select-graphic-rendition sequences (ESC [ ... m), as plain
// text and attribute changes: 1 is intensity, 4 the underscore, 31, 32 and 33 the red, green
// and red-and-green (yellow) foregrounds, and 0 or an empty list the original attributes.
// Other sequences are dropped. The original attributes are set back at the end, also when a
// write of text failed midway. Returns false when a write of text failed.
bool write_with_attributes(std::string_view data, std::uint16_t original, AttributeSink& sink);

// The calls of the system that write to one standard stream's handle.
class StreamWrites {
 public:
  virtual ~StreamWrites() = default;
  // WriteFile: some of `bytes`, the count in bytes.
  virtual WriteResult write_bytes(std::string_view bytes) = 0;
  // WriteConsoleW: some of `units`, the count in code units.
  virtual WriteResult write_units(std::wstring_view units) = 0;
  // SetConsoleTextAttribute.
  virtual void set_attributes(std::uint16_t attributes) = 0;
};

// The most code units handed to one WriteConsoleW. Older consoles fail a single write much
// beyond 64 KiB, and the units are converted on the stack, so that a write allocates nothing.
inline constexpr std::size_t kConsolePieceUnits = 4096;

// Writes `data` to a stream of the kind. Anything that is no console is given the bytes as they
// are, with one WriteFile and its count. A console is given the text as UTF-16, with its escape
// sequences as they are or, under Styling::Attributes, turned into attributes (`original` being
// the console's own), until all of it went: the count is then the whole of `data`. The whole
// of `data` is converted in one go, so a character is never cut between two calls unless the
// caller cut it; callers hand over whole messages and documents.
WriteResult write_to_stream(const StreamKind& kind, std::uint16_t original, std::string_view data,
                            StreamWrites& writes);

}  // namespace quillmap::platform::windows
