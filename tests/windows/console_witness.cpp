// Runs quillmap.exe on the console this program was given, one command line after another,
// and checks what only a console shows: that the program leaves the console in the mode it
// found it in, whichever way it ends, and that its text reaches the screen as the characters
// it names. Select-graphic-rendition sequences are taken off the rows before they are compared,
// since a console may keep them in its buffer as characters.
//
// console_witness REPORT QUILLMAP SOURCE_DIR: the outcome of each case goes to the file REPORT
// (the console itself is what is being looked at). Exit status 0 when every case holds, 1 when
// one does not, 77 when standard output is no console.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kVirtualTerminalProcessing = ENABLE_VIRTUAL_TERMINAL_PROCESSING;

struct Case {
  std::wstring arguments;
  DWORD status;
  // Text that must stand on the screen afterwards, at the start of a row; empty when the
  // output runs beyond the screen.
  std::wstring shown;
};

std::wstring widen(const char* text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  out.resize(out.size() - 1);
  return out;
}

std::string narrow(const std::wstring& text) {
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Blank screen, cursor at the top left, so that a case's output starts on row 0.
void clear_screen(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(console, L' ', cells, COORD{0, 0}, &written);
  ::SetConsoleCursorPosition(console, COORD{0, 0});
}

// `row` without its ESC [ ... m sequences.
std::wstring without_styling(const std::wstring& row) {
  std::wstring out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == L'\x1b' && i + 1 < row.size() && row[i + 1] == L'[') {
      std::size_t end = i + 2;
      while (end < row.size() && (row[end] == L';' || (row[end] >= L'0' && row[end] <= L'9'))) {
        ++end;
      }
      if (end < row.size() && row[end] == L'm') {
        i = end;
        continue;
      }
    }
    out += row[i];
  }
  return out;
}

// The rows from the top to the cursor, trailing blanks taken off each.
std::vector<std::wstring> screen_rows(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  std::vector<std::wstring> rows;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                  &read);
    row.resize(read);
    while (!row.empty() && row.back() == L' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

DWORD run(const std::wstring& command_line) {
  std::wstring line = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return 0xFFFFFFFF;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0xFFFFFFFF;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return status;
}

bool write_file(const std::wstring& path, const std::string& bytes) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 2;
  const std::wstring program = L"\"" + widen(argv[2]) + L"\"";
  const std::wstring source = widen(argv[3]);

  const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode) ||
      !::SetConsoleMode(console, mode & ~kVirtualTerminalProcessing)) {
    std::fprintf(report, "skipped: standard output is no console that takes a mode\n");
    std::fclose(report);
    return 77;
  }
  mode &= ~kVirtualTerminalProcessing;

  wchar_t temporary[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temporary);
  const std::wstring machine = std::wstring(temporary) + L"quillmap_witness.json";
  const std::wstring drawn = std::wstring(temporary) + L"quillmap_witness.svg";
  // A start state the grid lacks, named in two-, three- and four-byte sequences.
  if (!write_file(
          machine,
          "{\"states\":[[\"a\"]],\"accept\":[],\"start\":\"\xC3\x9F\xE2\x82\xAC\xE4\xB8\xAD\","
          "\"transitions\":[]}")) {
    std::fprintf(report, "cannot write %s\n", narrow(machine).c_str());
    std::fclose(report);
    return 1;
  }
  const std::wstring example = L"\"" + source + L"/examples/turnstile.json\"";
  const Case cases[] = {
      {L"-V", 0, L"quillmap 0.1.0"},
      {L"-h", 0, L"Draws a state transition diagram from a specification file"},
      {L"--bogus", 2, L"error: unexpected argument '--bogus' found"},
      {L"", 2, L"error: the following required arguments were not provided:"},
      {L"--input \"" + source + L"/no such file.json\"", 1, L"Failed to open input file: "},
      {L"--input \"" + machine + L"\"", 1, L"Unknown start state '\x00DF\x20AC\x4E2D'"},
      {L"--input " + example + L" --output \"" + drawn + L"\"", 0, L""},
      {L"--input " + example, 0, L""},
  };
  bool held = true;
  for (const Case& c : cases) {
    const std::string what = narrow(c.arguments);
    clear_screen(console);
    const DWORD status = run(program + L" " + c.arguments);
    DWORD after = 0;
    ::GetConsoleMode(console, &after);
    const std::vector<std::wstring> rows = screen_rows(console);
    bool shown = c.shown.empty();
    for (const std::wstring& row : rows) {
      shown = shown || without_styling(row).rfind(c.shown, 0) == 0;
    }
    const bool ok = status == c.status && after == mode && shown;
    held = held && ok;
    std::fprintf(report, "%s [%s]: status %lu, mode %#lx -> %#lx\n", ok ? "ok  " : "FAIL",
                 what.c_str(), status, mode, after);
    if (!shown) {
      std::fprintf(report, "  expected a row starting \"%s\"; the screen:\n",
                   narrow(c.shown).c_str());
      for (const std::wstring& row : rows) std::fprintf(report, "  |%s\n", narrow(row).c_str());
    }
    ::SetConsoleMode(console, mode);
  }
  ::DeleteFileW(machine.c_str());
  ::DeleteFileW(drawn.c_str());
  std::fclose(report);
  return held ? 0 : 1;
}
