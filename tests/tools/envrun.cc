// Windows-only launcher for the black-box tests. Wine takes ProgramData, LOCALAPPDATA and the
// like from its registry rather than from the Linux environment, so the tests start the kit's
// programs through this launcher, which sets the environment the way a test needs it.
//
//   pelto-envrun [--no-stdio] [-u NAME]... [NAME=VALUE]... -- PROGRAM [ARGUMENT]...
//
// -u removes a variable, NAME=VALUE sets one (an empty VALUE sets it to the empty text),
// --no-stdio starts the program without any standard handles, --pidfile PATH writes the
// program's process id to PATH (so that a test can end it from another process). The launcher waits
// for the program and ends with its exit code. A start that Wine fails before the program has run
// (ERROR_INTERNAL_ERROR, seen under load) is tried again, up to five times.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Standard quoting: the program's own argument parsing gives back exactly this argument.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

constexpr int kStartAttempts = 5;

int fail(const wchar_t* what) {
  fwprintf(stderr, L"pelto-envrun: %ls failed (error %lu)\n", what, GetLastError());
  return 125;
}

}  // namespace

// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  bool no_stdio = false;
  const wchar_t* pidfile = nullptr;
  int i = 1;
  for (; i < argc && wcscmp(argv[i], L"--") != 0; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--no-stdio") {
      no_stdio = true;
    } else if (arg == L"--pidfile" && i + 1 < argc) {
      pidfile = argv[++i];
    } else if (arg == L"-u" && i + 1 < argc) {
      SetEnvironmentVariableW(argv[++i], nullptr);
    } else if (size_t eq = arg.find(L'='); eq != std::wstring::npos && eq > 0) {
      SetEnvironmentVariableW(arg.substr(0, eq).c_str(), arg.substr(eq + 1).c_str());
    } else {
      fwprintf(stderr, L"pelto-envrun: unexpected argument %ls\n", argv[i]);
      return 125;
    }
  }
  if (i + 1 >= argc) {
    fwprintf(stderr, L"pelto-envrun: no program given\n");
    return 125;
  }
  std::wstring line;
  for (int k = i + 1; k < argc; ++k) {
    if (k > i + 1) line += L' ';
    append_quoted(line, argv[k]);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (no_stdio) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
  }
  PROCESS_INFORMATION process = {};
  // Under load Wine now and then fails a start with ERROR_INTERNAL_ERROR, an error of its own
  // process start: the program has not run (a host so started never logged a line), so it is
  // started again.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, no_stdio ? FALSE : TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
      break;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
      return fail(L"CreateProcessW");
    }
    Sleep(100);
  }
  CloseHandle(process.hThread);
  if (pidfile != nullptr) {
    // Written aside and moved into place, so that a reader never sees half a number.
    std::wstring partial = std::wstring(pidfile) + L".partial";
    FILE* file = _wfopen(partial.c_str(), L"w");
    if (file != nullptr) {
      fprintf(file, "%lu\n", process.dwProcessId);
      fclose(file);
      MoveFileExW(partial.c_str(), pidfile, MOVEFILE_REPLACE_EXISTING);
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
