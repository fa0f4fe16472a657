// Windows-only service client for the black-box tests: what `sc.exe` cannot show or send.
//
//   pelto-servicectl query NAME          print the service's status (every field and its process
//   id) pelto-servicectl control NAME CODE   send control CODE, print "answer: 0" or "answer:
//   ERROR"
//
// A status is printed as one line:
//   state=4 accepted=5 win32_exit=0 specific_exit=0 checkpoint=0 wait_hint=5000 pid=42
// Ends with 0 when the service could be reached, 125 otherwise.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int fail(const wchar_t* what) {
  fwprintf(stderr, L"pelto-servicectl: %ls failed (error %lu)\n", what, GetLastError());
  return 125;
}

void print_status(const SERVICE_STATUS_PROCESS& status) {
  wprintf(
      L"state=%lu accepted=%lu win32_exit=%lu specific_exit=%lu checkpoint=%lu wait_hint=%lu "
      L"pid=%lu\n",
      status.dwCurrentState, status.dwControlsAccepted, status.dwWin32ExitCode,
      status.dwServiceSpecificExitCode, status.dwCheckPoint, status.dwWaitHint, status.dwProcessId);
  fflush(stdout);
}

}  // namespace

// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: pelto-servicectl query NAME | control NAME CODE\n");
    return 2;
  }
  const std::wstring command = argv[1];
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return fail(L"OpenSCManagerW");
  SC_HANDLE service = OpenServiceW(manager, argv[2],
                                   SERVICE_QUERY_STATUS | SERVICE_USER_DEFINED_CONTROL |
                                       SERVICE_INTERROGATE | SERVICE_STOP | SERVICE_PAUSE_CONTINUE);
  if (service == nullptr) return fail(L"OpenServiceW");

  if (command == L"control" && argc >= 4) {
    SERVICE_STATUS ignored{};
    DWORD code = static_cast<DWORD>(wcstoul(argv[3], nullptr, 0));
    if (ControlService(service, code, &ignored)) {
      wprintf(L"answer: 0\n");
    } else {
      wprintf(L"answer: %lu\n", GetLastError());
    }
    fflush(stdout);
  } else if (command != L"query") {
    fwprintf(stderr, L"pelto-servicectl: unknown command\n");
    return 2;
  }

  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed)) {
    return fail(L"QueryServiceStatusEx");
  }
  print_status(status);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return 0;
}
