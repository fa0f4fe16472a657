// Custom actions of the MSI for the services that run the installed pelto-service.exe. The
// technician registers those services with sc.exe under names of their own choosing, so they are
// found by their command line: a service whose program is the installed host is one of ours.
//
// StopServiceHosts (before the files go on removal, the older version's removal in an upgrade
// included): stops every such service that runs and waits until it has stopped, so that no host
// keeps running from a folder that is being taken away. A host that does not stop fails the
// removal, which Windows Installer then rolls back: better a kit left whole than half removed.
//
// StartServiceHosts (after the files are installed): starts again every such service that is set
// to start with the machine and is not running, which is where an upgrade left them.
//
// Both get the installed host's full path as their CustomActionData. The registrations stay what
// they were: the MSI made none of them.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStopWaitMilliseconds = 30000;
constexpr DWORD kPollMilliseconds = 200;

void log_line(MSIHANDLE install, const std::wstring& text) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, text.c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

std::wstring action_data(MSIHANDLE install) {
  DWORD size = 0;
  wchar_t empty[1] = L"";
  if (MsiGetPropertyW(install, L"CustomActionData", empty, &size) != ERROR_MORE_DATA) return {};
  std::wstring value(size + 1, L'\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyW(install, L"CustomActionData", value.data(), &size) != ERROR_SUCCESS)
    return {};
  value.resize(size);
  return value;
}

bool same_text_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a service's command line starts the program `host`: quoted, the quoted part is the
// program; unquoted, the program is followed by the end or a blank (sc.exe keeps what was typed).
bool runs_program(const std::wstring& command_line, const std::wstring& host) {
  if (!command_line.empty() && command_line[0] == L'"') {
    const size_t end = command_line.find(L'"', 1);
    if (end == std::wstring::npos) return false;
    return same_text_ignoring_case(command_line.substr(1, end - 1), host);
  }
  if (command_line.size() < host.size()) return false;
  if (!same_text_ignoring_case(command_line.substr(0, host.size()), host)) return false;
  return command_line.size() == host.size() || command_line[host.size()] == L' ';
}

struct HostService {
  std::wstring name;
  DWORD start_type;
};

// Whether the service `name` has `host` as its program; its start type goes to `start_type`.
bool runs_host(SC_HANDLE manager, const wchar_t* name, const std::wstring& host,
               DWORD& start_type) {
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_CONFIG);
  if (!service) return false;
  DWORD size = 0;
  QueryServiceConfigW(service, nullptr, 0, &size);
  std::vector<BYTE> config(size + sizeof(QUERY_SERVICE_CONFIGW));
  auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
  const bool ours = QueryServiceConfigW(service, info, static_cast<DWORD>(config.size()), &size) &&
                    info->lpBinaryPathName && runs_program(info->lpBinaryPathName, host);
  if (ours) start_type = info->dwStartType;
  CloseServiceHandle(service);
  return ours;
}

// The services whose program is `host`, in whatever state. The list is read in as many pieces as
// the service manager hands out.
std::vector<HostService> services_of_host(SC_HANDLE manager, const std::wstring& host) {
  std::vector<HostService> found;
  std::vector<BYTE> buffer(64 * 1024);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, count = 0;
    const bool last = EnumServicesStatusExW(
        manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
        static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr);
    if (!last && GetLastError() != ERROR_MORE_DATA) break;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      DWORD start_type = 0;
      if (runs_host(manager, entries[i].lpServiceName, host, start_type))
        found.push_back({entries[i].lpServiceName, start_type});
    }
    if (last) break;
    if (count == 0) buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
  }
  return found;
}

DWORD current_state(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// Stops `name` when it runs; false when it is still not stopped after the wait.
bool stop_and_wait(MSIHANDLE install, SC_HANDLE manager, const std::wstring& name) {
  SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!service) return false;
  bool stopped = current_state(service) == SERVICE_STOPPED;
  if (!stopped) {
    log_line(install, L"PELTO: stopping service " + name);
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    for (DWORD waited = 0; !stopped && waited < kStopWaitMilliseconds;
         waited += kPollMilliseconds) {
      Sleep(kPollMilliseconds);
      stopped = current_state(service) == SERVICE_STOPPED;
    }
    if (!stopped) log_line(install, L"PELTO: service " + name + L" did not stop");
  }
  CloseServiceHandle(service);
  return stopped;
}

void start(MSIHANDLE install, SC_HANDLE manager, const std::wstring& name) {
  SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
  if (!service) return;
  if (current_state(service) == SERVICE_STOPPED) {
    log_line(install, L"PELTO: starting service " + name);
    StartServiceW(service, 0, nullptr);
  }
  CloseServiceHandle(service);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall StopServiceHosts(MSIHANDLE install) {
  const std::wstring host = action_data(install);
  if (host.empty()) return ERROR_SUCCESS;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return ERROR_INSTALL_FAILURE;
  bool all_stopped = true;
  for (const HostService& service : services_of_host(manager, host))
    all_stopped = stop_and_wait(install, manager, service.name) && all_stopped;
  CloseServiceHandle(manager);
  return all_stopped ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT __stdcall StartServiceHosts(MSIHANDLE install) {
  const std::wstring host = action_data(install);
  if (host.empty()) return ERROR_SUCCESS;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return ERROR_SUCCESS;  // a host left stopped still starts at the next boot
  for (const HostService& service : services_of_host(manager, host))
    if (service.start_type == SERVICE_AUTO_START) start(install, manager, service.name);
  CloseServiceHandle(manager);
  return ERROR_SUCCESS;
}
