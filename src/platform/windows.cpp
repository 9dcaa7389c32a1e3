// The Windows side of the operating-system seam. Files and the standard streams are C runtime
// descriptors over the system's handles, so the rest of the program sees the same ints as on
// POSIX; every call on them goes to the handle itself. Strings from the system (the command
// line, the environment) are UTF-16, kept inside as WTF-8, which holds unpaired surrogates too,
// and turned back into UTF-16 for the calls that take them, text for a console among them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/windows_console.hpp"

namespace quillmap::platform {

namespace {

std::vector<std::string>& stored_arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

using windows::from_wtf8;
using windows::to_wtf8;

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int last_error() {
  return static_cast<int>(::GetLastError());
}

// The calls of the system for one standard stream's handle.
class SystemConsole final : public windows::ConsoleCalls {
 public:
  explicit SystemConsole(HANDLE handle) : handle_(handle) {}
  std::optional<std::uint32_t> console_mode() override {
    DWORD mode = 0;
    if (!::GetConsoleMode(handle_, &mode)) return std::nullopt;
    return static_cast<std::uint32_t>(mode);
  }
  bool set_console_mode(std::uint32_t mode) override {
    return ::SetConsoleMode(handle_, static_cast<DWORD>(mode)) != 0;
  }
  std::optional<std::wstring> pipe_name() override {
    if (::GetFileType(handle_) != FILE_TYPE_PIPE) return std::nullopt;
    // FILE_NAME_INFO: a length in bytes, then the name, not terminated.
    alignas(
        FILE_NAME_INFO) unsigned char buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t)];
    if (!::GetFileInformationByHandleEx(handle_, FileNameInfo, buffer, sizeof buffer)) {
      return std::nullopt;
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
  }

 private:
  HANDLE handle_;
};

struct StreamState {
  bool examined = false;
  HANDLE handle = nullptr;
  windows::StreamKind kind;
  WORD original_attributes = 0;
};

StreamState& stream_state(int fd) {
  static StreamState output;
  static StreamState error;
  return fd == 2 ? error : output;
}

const StreamState& examined_stream(int fd) {
  StreamState& state = stream_state(fd);
  if (!state.examined) {
    state.examined = true;
    state.handle = handle_of(fd);
    SystemConsole console(state.handle);
    state.kind = windows::examine_stream(console, environment_variable("TERM"));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (state.kind.styling == windows::Styling::Attributes &&
        ::GetConsoleScreenBufferInfo(state.handle, &info)) {
      state.original_attributes = info.wAttributes;
    } else {
      state.kind.styling = windows::Styling::Escapes;
    }
  }
  return state;
}

// A console switched to escape-sequence processing is set back when the process ends, so that
// the user's console is left as it was found. The run ends by returning from main (or by exit),
// and either way this object's destructor runs after the last write; it was registered before
// main, so that even a run out of memory needs nothing new for it. When both streams are one
// console, only the first one examined found it unswitched, and only that one sets it back.
struct ConsoleModesRestored {
  ConsoleModesRestored() = default;
  ConsoleModesRestored(const ConsoleModesRestored&) = delete;
  ConsoleModesRestored& operator=(const ConsoleModesRestored&) = delete;
  ~ConsoleModesRestored() {
    for (const int fd : {1, 2}) {
      StreamState& state = stream_state(fd);
      if (!state.examined) continue;
      SystemConsole console(state.handle);
      windows::restore_console_mode(console, state.kind);
    }
  }
};
const ConsoleModesRestored console_modes_restored;

// WriteFile and WriteConsoleW on one handle.
class SystemStream final : public windows::StreamWrites {
 public:
  explicit SystemStream(HANDLE handle) : handle_(handle) {}
  WriteResult write_bytes(std::string_view bytes) override {
    const DWORD chunk = static_cast<DWORD>(
        bytes.size() < std::size_t{1} << 30 ? bytes.size() : std::size_t{1} << 30);
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes.data(), chunk, &written, nullptr)) return {0, last_error()};
    return {written, 0};
  }
  WriteResult write_units(std::wstring_view units) override {
    // The writer hands over pieces of at most kConsolePieceUnits.
    DWORD written = 0;
    if (!::WriteConsoleW(handle_, units.data(), static_cast<DWORD>(units.size()), &written,
                         nullptr)) {
      return {0, last_error()};
    }
    return {written, 0};
  }
  void set_attributes(std::uint16_t attributes) override {
    ::SetConsoleTextAttribute(handle_, static_cast<WORD>(attributes));
  }

 private:
  HANDLE handle_;
};

bool is_regular_file(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int set_end_of_file(HANDLE handle, std::size_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
    return last_error();
  }
  return 0;
}

OpenResult open_file(const std::wstring& name, DWORD access, DWORD disposition) {
  const HANDLE handle =
      ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, last_error()};
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return {-1, ERROR_TOO_MANY_OPEN_FILES};
  }
  return {fd, 0};
}

// Codes with bit 29 set are the application's: the system never gives one.
constexpr int kNameOfDevice = 0x20000000 | 1;

// The device a path was last refused for, named in the text of kNameOfDevice.
std::string& refused_device() {
  static std::string device;
  return device;
}

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

wchar_t ascii_upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool equal_ignoring_ascii_case(std::wstring_view a, std::wstring_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return ascii_upper(x) == ascii_upper(y); });
}

// Windows keeps the names of its devices in every folder, and on the systems that go by the
// old rules a name that only starts with one is the device too: "nul.svg", "dir\aux.tar.svg"
// and "COM1 .svg. " are NUL, AUX and COM1, and whatever is written there never reaches a file.
// The system itself says which device it takes a path for (the full path it gives is then
// "\\.\NUL"), so a system that makes such names into files is left to make them. A bare
// device name ("NUL", "con", "nul. ", "COM1:") and a path in the device namespace ("\\.\..."
// or "\\?\...") mean the device, or the file, as written, and give nothing here.
std::optional<std::wstring> device_in_place_of_file(const std::wstring& name) {
  if (name.size() >= 4 && is_separator(name[0]) && is_separator(name[1]) &&
      (name[2] == L'.' || name[2] == L'?') && is_separator(name[3])) {
    return std::nullopt;
  }
  const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  full.resize(length);
  constexpr std::wstring_view kDeviceNamespace = L"\\\\.\\";
  if (!full.starts_with(kDeviceNamespace)) return std::nullopt;
  std::wstring device = full.substr(kDeviceNamespace.size());
  if (device.empty() || std::any_of(device.begin(), device.end(), is_separator)) {
    return std::nullopt;
  }

  std::wstring_view last = name;
  const std::size_t separator = last.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) {
    last.remove_prefix(separator + 1);
  } else if (last.size() >= 2 && last[1] == L':') {
    last.remove_prefix(2);  // a drive's current folder, as in "C:nul.svg"
  }
  while (!last.empty() && (last.back() == L' ' || last.back() == L'.' || last.back() == L':')) {
    last.remove_suffix(1);
  }
  if (equal_ignoring_ascii_case(last, device)) return std::nullopt;
  std::transform(device.begin(), device.end(), device.begin(), ascii_upper);
  return device;
}

// A file named like a device is refused before anything is opened: the device would be read
// or written in its place (the console or a serial port waiting for input, the document going
// to a printer or nowhere), and no file would be read or made.
OpenResult open_checked(const std::string& path, DWORD access, DWORD disposition) {
  const std::wstring name = from_wtf8(path);
  if (std::optional<std::wstring> device = device_in_place_of_file(name)) {
    refused_device() = to_wtf8(*device);
    return {-1, kNameOfDevice};
  }
  return open_file(name, access, disposition);
}

}  // namespace

// The arguments come from the UTF-16 command line, not from the C runtime's narrow argv,
// which would have lost whatever the code page cannot hold. The program path is given with
// '/' between its components, the separator the rest of the program splits paths at.
void remember_arguments(int, char**) {
  // The standard streams are looked at before anything else can run out of memory, so that
  // the message for that needs nothing new to find out what its stream is.
  examined_stream(1);
  examined_stream(2);
  auto& stored = stored_arguments();
  stored.clear();
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  stored.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) stored.push_back(to_wtf8(wide[i]));
  ::LocalFree(wide);
  if (!stored.empty()) {
    for (char& c : stored.front()) {
      if (c == '\\') c = '/';
    }
  }
}

const std::vector<std::string>& arguments() {
  return stored_arguments();
}

std::optional<std::string> environment_variable(const char* name) {
  const wchar_t* value = ::_wgetenv(from_wtf8(name).c_str());
  if (value == nullptr) return std::nullopt;
  return to_wtf8(value);
}

int stream_descriptor(Stream stream) {
  return stream == Stream::Output ? 1 : 2;
}

bool is_terminal(Stream stream) {
  return examined_stream(stream_descriptor(stream)).kind.terminal;
}

std::string error_text(int code) {
  if (code == kNameOfDevice) return "The file name is reserved for the device " + refused_device();
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  std::string text;
  if (length != 0 && message != nullptr) {
    std::wstring_view view(message, length);
    while (!view.empty() && (view.back() == L'\n' || view.back() == L'\r' || view.back() == L' ')) {
      view.remove_suffix(1);
    }
    text = to_wtf8(view);
  } else {
    text = "Unknown error";
  }
  if (message != nullptr) ::LocalFree(message);
  text += " (os error ";
  text += std::to_string(static_cast<DWORD>(code));
  text += ')';
  return text;
}

// Windows has no signal for a closed pipe or a file-size limit: writes fail with an error.
// What the process does need at its start is binary standard streams, so that nothing that
// goes through the C runtime turns a line feed into a carriage return and a line feed.
void ignore_output_signals() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

OpenResult open_for_reading(const std::string& path) {
  return open_checked(path, GENERIC_READ, OPEN_EXISTING);
}

OpenResult open_for_writing(const std::string& path) {
  return open_checked(path, GENERIC_WRITE, OPEN_ALWAYS);
}

// The file system is asked for the room by the allocation size, which leaves the end of the
// file and so the old content as they are. Allocation below the end of the file would cut it,
// so a file already as long as the document is left alone: its clusters hold the new bytes.
int reserve_output_space(int fd, std::size_t size) {
  const HANDLE handle = handle_of(fd);
  if (!is_regular_file(handle)) return 0;
  if (size == 0) return set_end_of_file(handle, 0);
  LARGE_INTEGER current{};
  if (!::GetFileSizeEx(handle, &current)) return last_error();
  if (static_cast<std::uint64_t>(current.QuadPart) >= size) return 0;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)) {
    return 0;
  }
  const int error = last_error();
  if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
      error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED) {
    return set_end_of_file(handle, 0);
  }
  return error;
}

int cut_output_to(int fd, std::size_t size) {
  const HANDLE handle = handle_of(fd);
  return is_regular_file(handle) ? set_end_of_file(handle, size) : 0;
}

void close_file(int fd) {
  if (fd >= 0) ::_close(fd);
}

ReadResult read_some(int fd, char* buffer, std::size_t capacity) {
  const DWORD chunk = static_cast<DWORD>(
      capacity < std::numeric_limits<DWORD>::max() ? capacity : std::numeric_limits<DWORD>::max());
  DWORD count = 0;
  if (::ReadFile(handle_of(fd), buffer, chunk, &count, nullptr)) return {count, 0};
  const int error = last_error();
  // The writer of a pipe closing it is the end of the input.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
  return {0, error};
}

std::size_t regular_file_size(int fd) {
  const HANDLE handle = handle_of(fd);
  LARGE_INTEGER size{};
  if (!is_regular_file(handle) || !::GetFileSizeEx(handle, &size) || size.QuadPart <= 0) return 0;
  return static_cast<std::size_t>(size.QuadPart);
}

PathKind path_kind(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(from_wtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {last_error(), false};
  return {0, (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0};
}

// A link is followed by the handle the system opens through it, whose final path is the
// target's; the new content is written beside that and moved over it.
int replace_file_content(const std::string& path, std::string_view bytes) {
  const OpenResult opened = open_checked(path, GENERIC_WRITE, OPEN_EXISTING);
  if (opened.error != 0) return opened.error;
  const HANDLE handle = handle_of(opened.fd);
  std::wstring target(MAX_PATH, L'\0');
  DWORD length =
      ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  if (length >= target.size()) {
    target.resize(length + 1);
    length =
        ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  }
  close_file(opened.fd);
  if (length == 0 || length >= target.size()) return last_error();
  target.resize(length);
  const std::wstring temporary = target + L".quillmap-fix";
  const OpenResult made = open_file(temporary, GENERIC_WRITE, CREATE_NEW);
  if (made.error != 0) return made.error;
  SystemStream stream(handle_of(made.fd));
  int error = 0;
  std::string_view rest = bytes;
  while (error == 0 && !rest.empty()) {
    const WriteResult written = stream.write_bytes(rest);
    error = written.error != 0 ? written.error : written.count == 0 ? ERROR_WRITE_FAULT : 0;
    rest.remove_prefix(written.count);
  }
  close_file(made.fd);
  if (error == 0 && !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = last_error();
  }
  if (error != 0) ::DeleteFileW(temporary.c_str());
  return error;
}

// The standard streams go by what they are (a console takes its text as UTF-16); any other
// descriptor is a file and takes the bytes as they are.
WriteResult write_some(int fd, const char* data, std::size_t size) {
  const std::string_view bytes(data, size);
  if (fd == 1 || fd == 2) {
    const StreamState& state = examined_stream(fd);
    SystemStream stream(state.handle);
    return windows::write_to_stream(state.kind, state.original_attributes, bytes, stream);
  }
  SystemStream stream(handle_of(fd));
  return stream.write_bytes(bytes);
}

// The block is reserved where an aligned start falls inside a larger reservation that was
// given back just before; another thread could take that range first, so it is tried again.
void* map_block(std::size_t size, std::size_t alignment) {
  if (size > std::numeric_limits<std::size_t>::max() - 2 * alignment) return nullptr;
  if (size == 0) size = 1;
  size = (size + alignment - 1) & ~(alignment - 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    void* probe = ::VirtualAlloc(nullptr, size + alignment, MEM_RESERVE, PAGE_NOACCESS);
    if (probe == nullptr) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(probe);
    const std::uintptr_t block = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    ::VirtualFree(probe, 0, MEM_RELEASE);
    void* mapped = ::VirtualAlloc(reinterpret_cast<void*>(block), size, MEM_RESERVE | MEM_COMMIT,
                                  PAGE_READWRITE);
    if (mapped != nullptr) return mapped;
  }
  return nullptr;
}

void release_block(void* block, std::size_t, std::size_t) {
  ::VirtualFree(block, 0, MEM_RELEASE);
}

bool random_bytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ULONG chunk = static_cast<ULONG>(size < ULONG{1} << 30 ? size : ULONG{1} << 30);
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    out += chunk;
    size -= chunk;
  }
  return true;
}

}  // namespace quillmap::platform
