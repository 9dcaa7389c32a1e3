#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform_windows_console.hpp"

namespace quillmap::platform::windows {
namespace {

// A stream whose console (if any) takes or refuses escape-sequence processing.
class FakeConsole final : public ConsoleCalls {
 public:
  FakeConsole(std::optional<std::uint32_t> mode, bool accepts, std::optional<std::wstring> pipe)
      : mode_(mode), accepts_(accepts), pipe_(std::move(pipe)) {}
  std::optional<std::uint32_t> console_mode() override { return mode_; }
  bool set_console_mode(std::uint32_t mode) override {
    requested.push_back(mode);
    return accepts_;
  }
  std::optional<std::wstring> pipe_name() override { return pipe_; }
  std::vector<std::uint32_t> requested;

 private:
  std::optional<std::uint32_t> mode_;
  bool accepts_;
  std::optional<std::wstring> pipe_;
};

constexpr std::uint32_t kProcessedOutput = 0x0003;

TEST(ExamineStream, DecidesTerminalAndStylingForEachKindOfStream) {
  const std::wstring msys = L"\\msys-1888ae32e00d56aa-pty0-to-master";
  struct Case {
    const char* what;
    std::optional<std::uint32_t> mode;
    bool accepts;
    std::optional<std::wstring> pipe;
    std::optional<std::string> term;
    bool terminal;
    Styling styling;
    std::vector<std::uint32_t> requested;
  };
  const Case cases[] = {
      {"console taking escapes",
       kProcessedOutput,
       true,
       std::nullopt,
       std::nullopt,
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"console already taking escapes",
       kProcessedOutput | kVirtualTerminalProcessing,
       false,
       std::nullopt,
       std::nullopt,
       true,
       Styling::Escapes,
       {}},
      {"refusing console, no TERM",
       kProcessedOutput,
       false,
       std::nullopt,
       std::nullopt,
       true,
       Styling::Attributes,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"refusing console, TERM=cygwin",
       kProcessedOutput,
       false,
       std::nullopt,
       "cygwin",
       true,
       Styling::Attributes,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"refusing console, TERM=xterm",
       kProcessedOutput,
       false,
       std::nullopt,
       "xterm",
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"refusing console, TERM=dumb",
       kProcessedOutput,
       false,
       std::nullopt,
       "dumb",
       true,
       Styling::Escapes,
       {kProcessedOutput | kVirtualTerminalProcessing}},
      {"MSYS pty pipe", std::nullopt, false, msys, std::nullopt, true, Styling::Escapes, {}},
      {"other pipe",
       std::nullopt,
       false,
       L"\\Device\\NamedPipe\\x",
       std::nullopt,
       false,
       Styling::Escapes,
       {}},
      {"file or nothing", std::nullopt, false, std::nullopt, "cygwin", false, Styling::Escapes, {}},
  };
  for (const Case& c : cases) {
    FakeConsole console(c.mode, c.accepts, c.pipe);
    const StreamKind kind = examine_stream(console, c.term);
    EXPECT_EQ(kind.terminal, c.terminal) << c.what;
    EXPECT_EQ(kind.styling, c.styling) << c.what;
    EXPECT_EQ(console.requested, c.requested) << c.what;
  }
}

TEST(PseudoTerminalPipeName, TakesOnlyMsysAndCygwinPtyPipes) {
  struct Case {
    const wchar_t* name;
    bool pty;
  };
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

// Records text and attribute changes as one string: attributes as {hex}.
class RecordingSink final : public AttributeSink {
 public:
  explicit RecordingSink(bool fails = false) : fails_(fails) {}
  bool write_text(std::string_view text) override {
    if (fails_) return false;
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
  bool fails_;
};

// The original attributes: grey on blue, so that a look that loses the background shows.
constexpr std::uint16_t kGreyOnBlue = 0x0017;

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
  RecordingSink failing(true);
  EXPECT_FALSE(write_with_attributes("\x1b[1mbold\x1b[0m", kGreyOnBlue, failing));
}

}  // namespace
}  // namespace quillmap::platform::windows
