#include "service/service_control.h"

#include <mutex>
#include <string>

#include "common/win32/text_win32.h"
#include "service/service_status.h"
#include "service/system_supervision.h"
#include "service/win32/service_control_win32.h"

namespace pelto {

namespace {

static_assert(service_api::kWin32OwnProcess == SERVICE_WIN32_OWN_PROCESS);
static_assert(service_api::kStopped == SERVICE_STOPPED);
static_assert(service_api::kRunning == SERVICE_RUNNING);
static_assert(service_api::kAcceptStop == SERVICE_ACCEPT_STOP);
static_assert(service_api::kAcceptShutdown == SERVICE_ACCEPT_SHUTDOWN);
static_assert(service_api::kControlStop == SERVICE_CONTROL_STOP);
static_assert(service_api::kControlInterrogate == SERVICE_CONTROL_INTERROGATE);
static_assert(service_api::kControlShutdown == SERVICE_CONTROL_SHUTDOWN);
static_assert(service_api::kNoError == NO_ERROR);
static_assert(service_api::kCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED);
static_assert(service_api::kServiceSpecificError == ERROR_SERVICE_SPECIFIC_ERROR);

// The entry name for service_main: written once before the dispatcher starts (which orders the
// write before service_main's thread begins), read-only afterwards.
struct StoredEntryName {
  std::once_flag once;
  std::string value;
};

StoredEntryName& stored_entry_name() {
  static StoredEntryName stored;
  return stored;
}

void report(SERVICE_STATUS_HANDLE handle, const ServiceStatusReport& report) {
  SERVICE_STATUS status{};
  status.dwServiceType = report.service_type;
  status.dwCurrentState = report.current_state;
  status.dwControlsAccepted = report.controls_accepted;
  status.dwWin32ExitCode = report.win32_exit_code;
  status.dwServiceSpecificExitCode = report.service_specific_exit_code;
  status.dwCheckPoint = report.check_point;
  status.dwWaitHint = report.wait_hint;
  SetServiceStatus(handle, &status);  // a failed report changes nothing the host could act on
}

}  // namespace

DWORD WINAPI control_handler(DWORD control, DWORD, LPVOID, LPVOID context) {
  return answer_control(control, *static_cast<StopFlag*>(context));
}

void WINAPI service_main(DWORD, LPWSTR*) {
  const std::string entry_name = stored_entry_name().value;
  StopFlag& stop = service_stop_flag();
  // An own-process service may register under any name; the entry name is the one we know.
  SERVICE_STATUS_HANDLE handle =
      RegisterServiceCtrlHandlerExW(to_wide(entry_name).c_str(), control_handler, &stop);
  if (handle == nullptr) return;  // the manager times the start out by itself
  report(handle, running_report());
  const Result<Done> supervised = supervise(entry_name, &stop);
  // Without its log the host cannot run; the exit code in the report is all a service can show.
  report(handle, supervised ? stopped_report() : log_unavailable_report());
}

Result<ServiceEnd> run_as_service(const std::string& entry_name) {
  StoredEntryName& stored = stored_entry_name();
  std::call_once(stored.once, [&] { stored.value = entry_name; });
  std::wstring service_name = to_wide(entry_name);
  if (service_name.find(L'\0') != std::wstring::npos) {
    return Failure{"service name contains a nul byte"};
  }
  SERVICE_TABLE_ENTRYW table[] = {{service_name.data(), service_main}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) return Failure{"IO error in winapi call"};
  return ServiceEnd{};
}

}  // namespace pelto
