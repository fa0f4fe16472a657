#include "platform.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "system_error_win32.h"
#include "text_win32.h"

namespace pelto {

namespace {

// The ways in which Windows says that a file is not there: the file, a folder on its path, the
// drive or the network path.
bool means_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

void write_all(HANDLE file, const std::string& text) {
  const char* p = text.data();
  DWORD left = static_cast<DWORD>(text.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(file, p, left, &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

void write_standard_stream(DWORD which, const std::string& text) {
  // A program of the GUI subsystem normally has no standard handles at all.
  HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(stream, &mode)) {
    // A console shows UTF-16 right whatever its code page; files and pipes get UTF-8.
    std::wstring wide = to_wide(text);
    DWORD written = 0;
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  write_all(stream, text);
}

}  // namespace

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring message = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : L"unknown error";
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return to_utf8(message) + " (os error " + std::to_string(code) + ")";
}

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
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
    value.resize(n);
  }
}

std::optional<std::string> program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::nullopt;
  return to_utf8(path.substr(0, separator));
}

bool path_exists(const std::string& path) {
  return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::optional<std::string>> read_file_if_present(const std::string& path) {
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (means_missing(error)) return std::optional<std::string>();
    return Failure{system_error_text(error)};
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return Failure{system_error_text(error)};
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  CloseHandle(file);
  return std::optional<std::string>(std::move(content));
}

std::string temporary_folder() {
  // GetTempPath2W is the newer call (Windows 11, later updates of 10); older systems have only
  // GetTempPathW.
  using GetTempPathCall = DWORD(WINAPI*)(DWORD, LPWSTR);
  GetTempPathCall get_temp_path = GetTempPathW;
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (FARPROC newer = GetProcAddress(kernel, "GetTempPath2W")) {
      get_temp_path = reinterpret_cast<GetTempPathCall>(reinterpret_cast<void*>(newer));
    }
  }
  wchar_t buffer[MAX_PATH + 2];
  DWORD n = get_temp_path(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  return to_utf8(std::wstring_view(buffer, n));
}

void create_folders(const std::string& path) {
  const std::wstring wide = to_wide(path);
  if (wide.empty() || CreateDirectoryW(wide.c_str(), nullptr)) return;
  const DWORD error = GetLastError();
  if (error != ERROR_PATH_NOT_FOUND) return;  // there already, or not to be made
  const size_t end = wide.find_last_not_of(L"\\/");
  const size_t separator = end == std::wstring::npos ? end : wide.find_last_of(L"\\/", end);
  if (separator == std::wstring::npos || separator == 0) return;
  create_folders(to_utf8(wide.substr(0, separator)));
  CreateDirectoryW(wide.c_str(), nullptr);
}

void append_to_file(const std::string& path, const std::string& text) {
  // Shared for reading, writing and deleting: another display may be reporting at the same
  // time, and a log viewer may hold the file open.
  HANDLE file = CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, text);
  CloseHandle(file);
}

void write_standard_output(const std::string& text) {
  write_standard_stream(STD_OUTPUT_HANDLE, text);
}

void write_standard_error(const std::string& text) {
  write_standard_stream(STD_ERROR_HANDLE, text);
}

void show_error_box(const std::string& text) {
  // Without an interactive desktop the call fails at once, which is all there is to do then.
  MessageBoxW(nullptr, to_wide(text).c_str(), L"PELTO", MB_OK | MB_ICONERROR);
}

void end_process(int code) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace pelto
