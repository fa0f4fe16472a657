// Windows-only tool of the tests: runs SCRIPT through the system's cmd.exe with the command line
// the host builds for a batch file, and ends with cmd.exe's exit code. With a program that
// reports its arguments in place of a batch file, this shows what the interpreter itself makes
// of that line, before any batch file reads it.
//
//   pelto-batchrun SCRIPT [ARGUMENT]...
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/win32/text_win32.h"
#include "service/batch_command_line.h"

// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("pelto-batchrun: no script given\n", stderr);
    return 125;
  }
  std::vector<std::string> arguments;
  for (int i = 2; i < argc; ++i) arguments.push_back(pelto::to_utf8(argv[i]));
  pelto::Result<std::string> line = pelto::batch_command_line(pelto::to_utf8(argv[1]), arguments);
  if (!line) {
    std::fprintf(stderr, "pelto-batchrun: %s\n", line.error().c_str());
    return 125;
  }
  wchar_t system_folder[MAX_PATH + 1];
  UINT length = GetSystemDirectoryW(system_folder, MAX_PATH + 1);
  std::wstring interpreter = std::wstring(system_folder, length) + L"\\cmd.exe";
  std::wstring command_line = pelto::to_wide(line.value());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "pelto-batchrun: CreateProcessW failed (error %lu)\n", GetLastError());
    return 125;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
