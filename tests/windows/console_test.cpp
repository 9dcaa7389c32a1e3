/*
 * Checks how console output is decided and written, with fakes in place of the system calls, so no
 * real console is needed. The tests follow the path of a write: examine_stream classifies a stream
 * and may switch its console's mode, write_to_stream uses that StreamKind to choose between raw
 * bytes, UTF-16 and UTF-16 with attribute changes, and restore_console_mode undoes the switch. The
 * conversion, pipe name and attribute steps also have tests of their own. The fakes log what they
 * are asked to do, so the tables compare the calls made as well as the results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_console.hpp"

namespace quillmap::platform::windows {
namespace {

// A stream whose console (if any) takes or refuses escape-sequence processing; a mode it takes
// is its mode from then on.
class FakeConsole final : public ConsoleCalls {
 public:
  FakeConsole(std::optional<std::uint32_t> initial_mode, bool accepts,
              std::optional<std::wstring> pipe)
      : mode(initial_mode), accepts_(accepts), pipe_(std::move(pipe)) {}
  std::optional<std::uint32_t> console_mode() override { return mode; }
  bool set_console_mode(std::uint32_t requested_mode) override {
    // Logged before the answer is known, so a refused request shows up in the list too.
    requested.push_back(requested_mode);
    if (accepts_) mode = requested_mode;
    return accepts_;
  }
  std::optional<std::wstring> pipe_name() override { return pipe_; }
  // Public so that a test can compare the mode the console ends in with the one it began with;
  // nullopt stands for a stream without a console.
  std::optional<std::uint32_t> mode;
  std::vector<std::uint32_t> requested;

 private:
  bool accepts_;
  std::optional<std::wstring> pipe_;
};

// The mode the fake consoles start in. It lacks the kVirtualTerminalProcessing bit, so
// examine_stream has something to ask for.
constexpr std::uint32_t kProcessedOutput = 0x0003;

// TERM matters just for a console that refuses escapes: unset or "cygwin" leads to Attributes,
// while another value, even "dumb", leads to Escapes. Streams without a console expect Escapes
// whatever TERM says, as the last row shows with "cygwin".
TEST(ExamineStream, DecidesTerminalAndStylingForEachKindOfStream) {
  const std::wstring msys = L"\\msys-1888ae32e00d56aa-pty0-to-master";
  struct Case {
    const char* what;
    std::optional<std::uint32_t> mode;
    bool accepts;
    std::optional<std::wstring> pipe;
    std::optional<std::string> term;
    bool terminal;
    bool console;
    Styling styling;
    std::vector<std::uint32_t> requested;
    // The mode to go back to, expected just where the console accepted a change. A refused request
    // and a console that already had the bit both leave it empty, since there is nothing to undo.
    std::optional<std::uint32_t> switched_from;
  };
  const Case cases[] = {
      {"console taking escapes",
       kProcessedOutput,
       true,
       std::nullopt,
       std::nullopt,
       true,
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing},
       kProcessedOutput},
      {"console already taking escapes",
       kProcessedOutput | kVirtualTerminalProcessing,
       false,
       std::nullopt,
       std::nullopt,
       true,
       true,
       Styling::Escapes,
       {},
       std::nullopt},
      {"refusing console, no TERM",
       kProcessedOutput,
       false,
       std::nullopt,
       std::nullopt,
       true,
       true,
       Styling::Attributes,
       {kProcessedOutput | kVirtualTerminalProcessing},
       std::nullopt},
      {"refusing console, TERM=cygwin",
       kProcessedOutput,
       false,
       std::nullopt,
       "cygwin",
       true,
       true,
       Styling::Attributes,
       {kProcessedOutput | kVirtualTerminalProcessing},
       std::nullopt},
      {"refusing console, TERM=xterm",
       kProcessedOutput,
       false,
       std::nullopt,
       "xterm",
       true,
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing},
       std::nullopt},
      {"refusing console, TERM=dumb",
       kProcessedOutput,
       false,
       std::nullopt,
       "dumb",
       true,
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing},
       std::nullopt},
      {"MSYS pty pipe",
       std::nullopt,
       false,
       msys,
       std::nullopt,
       true,
       false,
       Styling::Escapes,
       {},
       std::nullopt},
      {"other pipe",
       std::nullopt,
       false,
       L"\\Device\\NamedPipe\\x",
       std::nullopt,
       false,
       false,
       Styling::Escapes,
       {},
       std::nullopt},
      {"file or nothing",
       std::nullopt,
       false,
       std::nullopt,
       "cygwin",
       false,
       false,
       Styling::Escapes,
       {},
       std::nullopt},
  };
  // A new fake for each row, because a switched mode or a logged request would otherwise carry
  // over into the next one.
  for (const Case& c : cases) {
    FakeConsole console(c.mode, c.accepts, c.pipe);
    const StreamKind kind = examine_stream(console, c.term);
    EXPECT_EQ(kind.terminal, c.terminal) << c.what;
    EXPECT_EQ(kind.console, c.console) << c.what;
    EXPECT_EQ(kind.styling, c.styling) << c.what;
    EXPECT_EQ(console.requested, c.requested) << c.what;
    EXPECT_EQ(kind.switched_from, c.switched_from) << c.what;
  }
}

TEST(RestoreConsoleMode, SetsBackOnceWhatWasSwitchedAndNothingElse) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> mode;
    bool accepts;
    // Requests from examining and restoring together, in order. The switched console has two, the
    // original mode plus the escape bit and then the original alone; the refusing one has just the
    // failed attempt.
    std::vector<std::uint32_t> requested;
  };
  const Case cases[] = {
      {"switched console",
       kProcessedOutput,
       true,
       {kProcessedOutput | kVirtualTerminalProcessing, kProcessedOutput}},
      {"console already taking escapes", kProcessedOutput | kVirtualTerminalProcessing, true, {}},
      {"refusing console",
       kProcessedOutput,
       false,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"no console", std::nullopt, true, {}},
  };
  for (const Case& c : cases) {
    FakeConsole console(c.mode, c.accepts, std::nullopt);
    // Not const, because restore_console_mode has to remember in it that the switch has been
    // undone.
    StreamKind kind = examine_stream(console, std::nullopt);
    restore_console_mode(console, kind);
    // The repeated call must add no request. A second one would show up as a third entry for the
    // switched console.
    restore_console_mode(console, kind);
    EXPECT_EQ(console.requested, c.requested) << c.what;
    // The starting mode is expected back in each row, including those where nothing was switched.
    EXPECT_EQ(console.mode, c.mode) << c.what;
  }
}

// Standard output and standard error on one console: the second stream finds it switched
// already, and the console ends in its own mode whichever stream is set back first.
TEST(RestoreConsoleMode, OneConsoleBehindBothStreamsEndsInItsOwnMode) {
  // Examining output switches the console, so error then sees the escape bit set and has nothing
  // of its own to undo. Restoring error first therefore changes nothing, and output still sets the
  // mode back afterwards. Either order makes two requests, one switch and one restore.
  for (const bool output_first : {true, false}) {
    FakeConsole console(kProcessedOutput, true, std::nullopt);
    StreamKind output = examine_stream(console, std::nullopt);
    StreamKind error = examine_stream(console, std::nullopt);
    EXPECT_EQ(error.styling, Styling::Escapes);
    restore_console_mode(console, output_first ? output : error);
    restore_console_mode(console, output_first ? error : output);
    EXPECT_EQ(console.mode, kProcessedOutput) << output_first;
    EXPECT_EQ(console.requested.size(), 2u) << output_first;
  }
}

TEST(Wtf8, ConvertsEachKindOfSequenceAndReplacesEachBadByte) {
  struct Case {
    std::string_view wtf8;
    std::wstring_view utf16;
    // to_wtf8 of the UTF-16 gives the same bytes back.
    bool canonical;
  };
  // Above U+FFFF a character becomes two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
  // bits 0x3D give D83D and lower ten bits 0x200 give DE00. Bad input costs one U+FFFD for each
  // byte, so the cut-off F0 9F 98 becomes three of them, where replace_invalid_utf8 in the text
  // library gives one.
  const Case cases[] = {
      {"", L"", true},
      {"Unknown start state 'a'", L"Unknown start state 'a'", true},
      {"\x1b[1m\n", L"\x1b[1m\n", true},
      {"\xC3\x9F", L"\x00DF", true},
      {"\xDF\xBF", L"\x07FF", true},
      {"\xE2\x82\xAC", L"\x20AC", true},
      {"\xEF\xBF\xBF", L"\xFFFF", true},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00", true},
      {"\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF", true},
      {"'\xC3\x9F\xF0\x9F\x98\x80'", L"'\x00DF\xD83D\xDE00'", true},
      // Surrogates without their partner, as the command line can hold them.
      {"\xED\xA0\x80", L"\xD800", true},
      {"a\xED\xBF\xBF", L"a\xDFFF", true},
      {"\xED\xB0\x80\xED\xA0\x80", L"\xDC00\xD800", true},
      // Bytes that start no valid sequence, each on its own.
      {"\x80", L"\xFFFD", false},
      {"\xBFx", L"\xFFFDx", false},
      {"\xC0\xAF", L"\xFFFD\xFFFD", false},
      {"\xC1\xBF", L"\xFFFD\xFFFD", false},
      {"\xE0\x9F\xBF", L"\xFFFD\xFFFD\xFFFD", false},
      {"\xF0\x8F\xBF\xBF", L"\xFFFD\xFFFD\xFFFD\xFFFD", false},
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD", false},
      {"\xF5\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD", false},
      {"\xFF", L"\xFFFD", false},
      {"\xC3(", L"\xFFFD(", false},
      {"\xE2\x82(", L"\xFFFD\xFFFD(", false},
      // Sequences cut short by the end of the text.
      {"a\xC3", L"a\xFFFD", false},
      {"a\xE2\x82", L"a\xFFFD\xFFFD", false},
      {"\xF0\x9F\x98", L"\xFFFD\xFFFD\xFFFD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_wtf8(c.wtf8), c.utf16) << testing::PrintToString(std::string(c.wtf8));
    // Replaced bytes cannot make the round trip: U+FFFD converts back to EF BF BD, not to the byte
    // it stood for.
    if (c.canonical) {
      EXPECT_EQ(to_wtf8(c.utf16), c.wtf8) << testing::PrintToString(std::string(c.wtf8));
    }
  }
}

TEST(Wtf8, NeverSplitsASurrogatePairAtTheEndOfTheSpace) {
  // The literal is split before the c because a hex escape takes in as many hex digits as follow
  // it, so "\x80c" would be read as one escape.
  std::string_view text =
      "ab\xF0\x9F\x98\x80"
      "c";
  wchar_t units[3];
  // The space holds three units. After a and b one is left, but the pair needs two, so the call
  // stops at 2 and leaves text at the first byte of the character it did not convert. The caller
  // can pass the same view again to go on from there.
  EXPECT_EQ(wtf8_to_utf16(text, units), 2u);
  EXPECT_EQ(std::wstring_view(units, 2), L"ab");
  EXPECT_EQ(text,
            "\xF0\x9F\x98\x80"
            "c");
  EXPECT_EQ(wtf8_to_utf16(text, units), 3u);
  EXPECT_EQ(std::wstring_view(units, 3),
            L"\xD83D\xDE00"
            L"c");
  EXPECT_TRUE(text.empty());
}

TEST(PseudoTerminalPipeName, TakesOnlyMsysAndCygwinPtyPipes) {
  struct Case {
    const wchar_t* name;
    bool pty;
  };
  // The accepted rows share one shape: a leading backslash, msys or cygwin, a hex id in either
  // letter case, pty with a number, and to-master or from-master at the very end. Most of the
  // refused rows break a single part of it, such as the missing pty number or the extra "-nat".
  const Case cases[] = {
      {L"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {L"\\msys-1888ae32e00d56aa-pty12-from-master", true},
      {L"\\cygwin-e022582115c10879-pty3-from-master", true},
      {L"\\cygwin-E022582115C10879-pty3-to-master", true},
      {L"\\msys-1888ae32e00d56aa-pty0-to-master-nat", false},
      {L"\\msys-1888ae32e00d56aa-pty-to-master", false},
      {L"\\msys--pty0-to-master", false},
      {L"\\msys-xyz-pty0-to-master", false},
      {L"msys-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\mingw-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa-pipe-0x1", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_pseudo_terminal_pipe_name(c.name), c.pty) << std::wstring(c.name).size();
  }
}

// Records text and attribute changes as one string: attributes as {hex}. Writes of text fail
// from the given one on (counted from 0).
class RecordingSink final : public AttributeSink {
 public:
  explicit RecordingSink(std::size_t fails_from = SIZE_MAX) : fails_from_(fails_from) {}
  bool write_text(std::string_view text) override {
    // Refused writes are counted too, so once one fails all later ones fail as well. Attribute
    // changes are not counted and cannot fail.
    if (writes_++ >= fails_from_) return false;
    record += text;
    return true;
  }
  void set_attributes(std::uint16_t attributes) override {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "{%04x}", attributes);
    record += buffer;
  }
  std::string record;

 private:
  std::size_t fails_from_;
  std::size_t writes_ = 0;
};

// The original attributes: grey on blue, so that a look that loses the background shows.
constexpr std::uint16_t kGreyOnBlue = 0x0017;

// Bold adds 0x0008 and underline 0x8000, so 0017 becomes 001f and then 801f. A colour replaces the
// low three bits and keeps the blue background. Red is 4 in console attributes though its escape
// is 31, so bold red gives 001c, and yellow is 6, giving 0016. A reset while the original is
// already in force records nothing, which is why no row begins with {0017}. Parameters joined as
// in "1;33" make one change, to 001e.
TEST(WriteWithAttributes, TurnsEachLookIntoAttributesAndRestoresTheOriginal) {
  struct Case {
    std::string data, record;
  };
  const Case cases[] = {
      {"plain\n", "plain\n"},
      // The looks the help and the reports use, each run opened and closed with a reset.
      {"\x1b[0m\x1b[1m\x1b[4mUsage:\x1b[0m x", "{001f}{801f}Usage:{0017} x"},
      {"\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m no", "{001f}{001c}error:{0017} no"},
      {"\x1b[0m\x1b[32mtip\x1b[0m", "{0012}tip{0017}"},
      {"\x1b[0m\x1b[33m'--x'\x1b[0m", "{0016}'--x'{0017}"},
      {"a\x1b[1;33mb\x1b[mc", "a{001e}b{0017}c"},
      // A run left open is closed at the end; other sequences are dropped.
      {"\x1b[4mu", "{8017}u{0017}"},
      {"x\x1b[2Ky", "xy"},
      {"cut\x1b[3", "cut"},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    EXPECT_TRUE(write_with_attributes(c.data, kGreyOnBlue, sink));
    EXPECT_EQ(sink.record, c.record) << c.data;
  }
}

TEST(WriteWithAttributes, SetsTheOriginalBackWhenAWriteFailsMidway) {
  struct Case {
    std::string data;
    std::size_t fails_from;
    std::string record;
  };
  // The original comes back just when a look is in force at the failure. In the third row the
  // reset has already restored it before "c" fails, and in the last it was never changed, so
  // neither ends with an extra {0017}.
  const Case cases[] = {
      {"\x1b[1mbold\x1b[0m", 0, "{001f}{0017}"},
      {"a\x1b[0m\x1b[1m\x1b[31mb\x1b[0mc", 1, "a{001f}{001c}{0017}"},
      {"a\x1b[1mb\x1b[0mc", 2, "a{001f}b{0017}"},
      {"plain", 0, ""},
  };
  for (const Case& c : cases) {
    RecordingSink sink(c.fails_from);
    EXPECT_FALSE(write_with_attributes(c.data, kGreyOnBlue, sink)) << c.data;
    EXPECT_EQ(sink.record, c.record) << c.data;
  }
}

// A standard stream's handle: bytes (as a file or pipe has them) and UTF-16 code units (as a
// console has them) as they were written, attribute
// changes among the units as {hex}, and each piece handed to WriteConsoleW. It takes at most
// `takes` bytes or units a call, and the console fails its calls from `fails_from` on.
class FakeStream final : public StreamWrites {
 public:
  // Returns a short count with no error when `takes` is smaller than the text, as a pipe may do.
  WriteResult write_bytes(std::string_view bytes) override {
    const std::size_t count = bytes.size() < takes ? bytes.size() : takes;
    file += bytes.substr(0, count);
    return {count, 0};
  }
  WriteResult write_units(std::wstring_view units) override {
    // The offered piece is kept whole, before any failure or shortening, so `pieces` shows how the
    // writer cut the text and `console` what got through.
    pieces.emplace_back(units);
    // The size already includes this call, so with fails_from 1 the first call succeeds and the
    // second fails.
    if (pieces.size() > fails_from) return {0, error};
    const std::size_t count = units.size() < takes ? units.size() : takes;
    console += units.substr(0, count);
    return {count, 0};
  }
  void set_attributes(std::uint16_t attributes) override {
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"{%04x}", attributes);
    console += buffer;
  }
  std::size_t takes = SIZE_MAX;
  std::size_t fails_from = SIZE_MAX;
  int error = 0;
  std::string file;
  std::wstring console;
  std::vector<std::wstring> pieces;
};

// The kinds that the writing tests choose from, given directly so that these tests do not depend
// on examine_stream. The first two differ in being a terminal, yet both are written as bytes
// because neither is a console.
constexpr StreamKind kPipe{false, false, Styling::Escapes, std::nullopt};
constexpr StreamKind kPseudoTerminal{true, false, Styling::Escapes, std::nullopt};
constexpr StreamKind kEscapeConsole{true, true, Styling::Escapes, kProcessedOutput};
constexpr StreamKind kAttributeConsole{true, true, Styling::Attributes, std::nullopt};

TEST(WriteToStream, GivesBytesToAnythingButAConsoleAndUtf16ToAConsole) {
  struct Case {
    const char* what;
    StreamKind kind;
    std::size_t takes;
    std::string data;
    std::size_t count;
    std::string bytes;
    std::wstring console;
  };
  // 29 bytes but 26 UTF-16 units: the sharp s takes two bytes and one unit, the emoji four bytes
  // and two units. The first 23 bytes end just after the sharp s.
  const std::string message = "Unknown start state '\xC3\x9F\xF0\x9F\x98\x80'\n";
  const std::string styled = "\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m '\xC3\x9F\xFF'\n";
  // A short write to a pipe is handed back to the caller, who gets 23 and must send the rest. A
  // short write to a console is continued inside the call instead, since a count in units would
  // not tell the caller which byte to resume from. Bytes of dropped escape sequences and replaced
  // bytes count as written too.
  const Case cases[] = {
      {"pipe", kPipe, SIZE_MAX, message, message.size(), message, L""},
      {"pipe taking some", kPipe, 23, message, 23, message.substr(0, 23), L""},
      {"pseudo-terminal pipe", kPseudoTerminal, SIZE_MAX, styled, styled.size(), styled, L""},
      {"console", kEscapeConsole, SIZE_MAX, message, message.size(), "",
       L"Unknown start state '\x00DF\xD83D\xDE00'\n"},
      // The console's count is in code units; the caller's is still all of its bytes.
      {"console taking a few units a call", kEscapeConsole, 5, message, message.size(), "",
       L"Unknown start state '\x00DF\xD83D\xDE00'\n"},
      {"console passing escapes on", kEscapeConsole, SIZE_MAX, styled, styled.size(), "",
       L"\x1b[0m\x1b[1m\x1b[31merror:\x1b[0m '\x00DF\xFFFD'\n"},
      {"console with attributes", kAttributeConsole, SIZE_MAX, styled, styled.size(), "",
       L"{001f}{001c}error:{0017} '\x00DF\xFFFD'\n"},
      {"console with attributes taking a few units a call", kAttributeConsole, 2, message,
       message.size(), "", L"Unknown start state '\x00DF\xD83D\xDE00'\n"},
  };
  for (const Case& c : cases) {
    FakeStream stream;
    stream.takes = c.takes;
    const WriteResult result = write_to_stream(c.kind, kGreyOnBlue, c.data, stream);
    EXPECT_EQ(result.error, 0) << c.what;
    EXPECT_EQ(result.count, c.count) << c.what;
    EXPECT_EQ(stream.file, c.bytes) << c.what;
    EXPECT_EQ(stream.console, c.console) << c.what;
  }
}

// A document far beyond one piece: every piece within the bound, none ending inside a pair.
TEST(WriteToStream, HandsALongTextToTheConsoleInPiecesThatKeepPairsWhole) {
  // The single leading letter puts each pair at an odd offset, so a first piece cut at an even
  // number of units would split one. The text has 20001 bytes and 10001 units.
  std::string data = "a";
  std::wstring expected = L"a";
  for (int i = 0; i < 5000; ++i) {
    data += "\xF0\x9F\x98\x80";
    expected += L"\xD83D\xDE00";
  }
  FakeStream stream;
  const WriteResult result = write_to_stream(kEscapeConsole, kGreyOnBlue, data, stream);
  EXPECT_EQ(result.count, data.size());
  EXPECT_EQ(stream.console, expected);
  // With a single piece the checks below would say nothing about where the text is cut.
  ASSERT_GT(stream.pieces.size(), 1u);
  for (const std::wstring& piece : stream.pieces) {
    EXPECT_LE(piece.size(), kConsolePieceUnits);
    // D83D is the first half of the pair, so a piece ending in it would have left DE00 to the next
    // call.
    EXPECT_NE(piece.back(), L'\xD83D');
  }
}

TEST(WriteToStream, ReportsAConsoleThatFailsOrTakesNothing) {
  struct Case {
    const char* what;
    StreamKind kind;
    std::size_t fails_from;
    std::size_t takes;
    int error;
    std::string data;
    std::wstring console;
  };
  // A console that accepts zero units without an error must end the write rather than be retried
  // forever. In the last row the first text reaches the screen and the second fails, yet the count
  // is still 0: a failure is reported for the write as a whole.
  const Case cases[] = {
      {"failing console", kEscapeConsole, 0, SIZE_MAX, 31, "\x1b[1m\xC3\x9F", L""},
      {"console taking nothing", kEscapeConsole, SIZE_MAX, 0, 0, "\xC3\x9F", L""},
      // The look is set back although its text never went.
      {"failing console with attributes", kAttributeConsole, 1, SIZE_MAX, 6,
       "\x1b[1m\xC3\x9F\x1b[0m\x1b[32m!\x1b[0m", L"{001f}\x00DF{0017}{0012}{0017}"},
  };
  for (const Case& c : cases) {
    FakeStream stream;
    stream.fails_from = c.fails_from;
    stream.takes = c.takes;
    stream.error = c.error;
    const WriteResult result = write_to_stream(c.kind, kGreyOnBlue, c.data, stream);
    EXPECT_EQ(result.count, 0u) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(stream.console, c.console) << c.what;
  }
}

}  // namespace
}  // namespace quillmap::platform::windows
