/*
 * Wraps the Windows calls for environment, program path, arguments, error text, files and local
 * time. Callers see UTF-8, while the system calls take and return UTF-16, so text is converted at
 * each crossing. The functions share no state, but system_error_text needs a code fetched before
 * another call can overwrite it.
 */
#include "platform.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "text_win32.h"

namespace pelto {

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // An empty value may leave the last error untouched, so a stale "not found" would make it look
    // unset.
    SetLastError(ERROR_SUCCESS);
    DWORD n =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // Zero is both "not set" and "set to the empty text".
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return to_utf8(value);
    }
    // Too small a buffer yields the needed size with the terminator, success the length without
    // it: 300 characters give 301, then 300. The loop also covers a value that grows between
    // calls.
    value.resize(n);
  }
}

std::optional<std::string> own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    // A truncated path returns the full buffer size, so only a smaller result is complete.
    if (n < path.size()) {
      path.resize(n);
      return to_utf8(path);
    }
    // Doubling from 260 passes 16640 and ends with a last try at 33280.
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> command_line_arguments(int, char**) {
  // The narrow argv of the C runtime is in the ANSI code page; take the wide command line.
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // On failure the list is empty, without even the program name.
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return args;
}

std::string system_error_text(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring message = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : L"unknown error";
  if (buffer != nullptr) LocalFree(buffer);
  // System messages end in a line break, which would split the text before the code.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_file(const std::string& path) {
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure{system_error_text(GetLastError())};
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      // Saved first, because CloseHandle may replace it.
      DWORD error = GetLastError();
      CloseHandle(file);
      return Failure{system_error_text(error)};
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return content;
}

void write_all(NativeFile file, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

void write_standard_error(const std::string& text) {
  HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // This succeeds only for a console, so it tells one from a file or pipe.
  if (GetConsoleMode(stream, &mode)) {
    // A console shows UTF-16 right whatever its code page; files and pipes get UTF-8.
    std::wstring wide = to_wide(text);
    DWORD written = 0;
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  write_all(stream, text);
}

std::tm local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // Microsoft's version takes the result first, unlike the C standard's.
  localtime_s(&local, &now);
  return local;
}

}  // namespace pelto
