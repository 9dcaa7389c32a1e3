/*
 * Decides whether a stream is a terminal and how its styling should travel, and turns styled text
 * into plain text and attribute changes. examine_stream asks for a console first and falls back to
 * matching the pipe's name. write_with_attributes walks the data from escape to escape, with apply
 * working out the attributes each sequence leads to, and sends everything to the sink it is given.
 */
#include "platform_windows_console.hpp"

namespace quillmap::platform::windows {

StreamKind examine_stream(ConsoleCalls& calls, const std::optional<std::string>& term) {
  if (const std::optional<std::uint32_t> mode = calls.console_mode()) {
    // The mode is set only when the bit is missing, and the OR keeps the console's other mode
    // bits.
    if ((*mode & kVirtualTerminalProcessing) != 0 ||
        calls.set_console_mode(*mode | kVirtualTerminalProcessing)) {
      return {true, Styling::Escapes};
    }
    const bool attributes = !term.has_value() || *term == "cygwin";
    return {true, attributes ? Styling::Attributes : Styling::Escapes};
  }
  if (const std::optional<std::wstring> name = calls.pipe_name()) {
    // A pipe with some other name is no terminal, but its styling is still Escapes.
    return {is_pseudo_terminal_pipe_name(*name), Styling::Escapes};
  }
  return {};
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
  // A `name` shorter than `prefix` is safe here, since substr clamps and the comparison fails.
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
  if (!take(name, L"\\msys-") && !take(name, L"\\cygwin-")) return false;
  // The digit runs must not be empty, so `\msys--pty0-to-master` is turned down.
  if (!take_run(name, is_hex_digit) || !take(name, L"-pty") || !take_run(name, is_decimal_digit)) {
    return false;
  }
  // Equality, not a prefix test: anything after the direction rules the name out.
  return name == L"-to-master" || name == L"-from-master";
}

namespace {
// The result depends on `current`: with 0x0007, "4;32" gives 0x8007 and then 0x8002.
std::uint16_t apply(std::string_view parameters, std::uint16_t current, std::uint16_t original) {
  constexpr std::uint16_t foreground = kForegroundRed | kForegroundGreen | kForegroundBlue;
  if (parameters.empty()) return original;
  std::size_t start = 0;
  // A trailing semicolon leaves `start` equal to the size, and that last empty code still counts
  // as a reset.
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
      // Clearing the colour bits first keeps red from mixing with the colour before it.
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
    // An escape at the very front has no text before it, so the sink gets no empty write.
    if (escape != 0) {
      if (!sink.write_text(data.substr(0, escape))) return false;
      if (escape == std::string_view::npos) break;
      data.remove_prefix(escape);
    }
    // The parameters are digits and semicolons; the sequence ends at its final byte.
    std::size_t final_byte = 2;
    while (final_byte < data.size() &&
           (data[final_byte] == ';' || (data[final_byte] >= '0' && data[final_byte] <= '9'))) {
      ++final_byte;
    }
    if (final_byte == data.size()) break;
    if (data[final_byte] == 'm') {
      const std::uint16_t next = apply(data.substr(2, final_byte - 2), current, original);
      // A sequence that changes nothing, such as a repeated 31, costs no call.
      if (next != current) sink.set_attributes(next);
      current = next;
    }
    // Sequences with another final byte are passed over here without output.
    data.remove_prefix(final_byte + 1);
  }
  // Reached from both breaks as well, so text that ends while still styled gets its reset.
  if (current != original) sink.set_attributes(original);
  return true;
}

}  // namespace quillmap::platform::windows
