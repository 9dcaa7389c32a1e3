// The decisions of the Windows side of the seam about consoles and pseudo-terminal pipes, kept
// apart from the calls of the system so that tests can play both a console that takes escape
// sequences and one that refuses them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmap::platform::windows {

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
  Styling styling = Styling::Escapes;
};

// A console is switched to escape-sequence processing; one that refuses gets its text
// attributes set instead when TERM is absent or "cygwin". A pipe counts as a terminal when it
// is an MSYS or Cygwin pseudo-terminal, which passes escape sequences on as they are.
StreamKind examine_stream(ConsoleCalls& calls, const std::optional<std::string>& term);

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
// Other sequences are dropped. Returns false when a write of text failed.
bool write_with_attributes(std::string_view data, std::uint16_t original, AttributeSink& sink);

}  // namespace quillmap::platform::windows
