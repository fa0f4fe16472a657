// Custom actions of the MSI for the programs that run from the installed folder. The technician
// registers the services of pelto-service.exe with sc.exe, under names and in spellings of their
// own choosing (quoted or not, 8.3 names, forward slashes, without ".exe", "%ProgramFiles%" left
// unexpanded, which the service manager expands), so a service is found by the file its command
// line starts: the path is expanded and opened, and the file compared with the installed host by
// its identity (volume and file index), not by its text.
//
// StopKitPrograms (deferred, before the files go on removal, the older version's removal in an
// upgrade included): stops every service of the installed host and waits until its process has
// ended; a service whose program cannot be found at all but whose command line names pelto-service
// under the installed folder is stopped too. Then it asks every display that runs from the folder
// to close (WM_CLOSE to its window "pelto", on which it ends with exit code 0), and ends those that
// have not closed after the wait (a display in another session, whose window this action cannot
// reach, or one that hangs). A host that still runs from the folder after all that (one started by
// hand, or under a service that starts it through another program) fails the removal, which
// Windows Installer then rolls back: better a kit left whole than half removed with a host running.
//
// CheckNoStrayHosts (immediate, before a removal changes anything): the same check for a host
// outside the services, made before the removal has begun, so that it ends with nothing changed.
//
// RememberRunningHosts (immediate, in an upgrade, before the older version is removed): notes the
// services of the installed host that run, as the data of StartServiceHosts.
//
// StartServiceHosts (deferred, after the new files are installed): starts again exactly the noted
// services; those that were stopped stay stopped, whatever their start type.
//
// CheckKitFilesRemoved (deferred, after the files were removed): a program file that is still
// there (held open by another program) is deleted at the next restart, and the package ends with
// ERROR_SUCCESS_REBOOT_REQUIRED (3010) rather than success.
//
// The registrations stay what they were: the MSI made none of them.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStopWaitMilliseconds = 30000;
constexpr DWORD kPollMilliseconds = 200;
constexpr wchar_t kHostFile[] = L"pelto-service.exe";
constexpr wchar_t kDisplayFile[] = L"pelto-display.exe";
constexpr wchar_t kLoaderFile[] = L"WebView2Loader.dll";
constexpr wchar_t kDisplayWindowTitle[] = L"pelto";

void log_line(MSIHANDLE install, const std::wstring& text) {
  PMSIHANDLE record = MsiCreateRecord(1);
  MsiRecordSetStringW(record, 0, text.c_str());
  MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

std::wstring property(MSIHANDLE install, const wchar_t* name) {
  DWORD size = 0;
  wchar_t empty[1] = L"";
  if (MsiGetPropertyW(install, name, empty, &size) != ERROR_MORE_DATA) return {};
  std::wstring value(size + 1, L'\0');
  size = static_cast<DWORD>(value.size());
  if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS) return {};
  value.resize(size);
  return value;
}

// The installed folder with its trailing backslash, as Windows Installer writes [INSTALLDIR].
std::wstring with_separator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring expanded(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return text;
  std::wstring result(size, L'\0');
  if (ExpandEnvironmentStringsW(text.c_str(), result.data(), size) == 0) return text;
  result.resize(wcslen(result.c_str()));
  return result;
}

// A file by what it is, whatever path leads to it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file (not folder) at `path`, nothing when there is none.
std::optional<FileIdentity> identity_of(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Whether the last component of `path` has an extension, after which ".exe" is not added.
bool has_extension(const std::wstring& path) {
  const size_t name = path.find_last_of(L"\\/");
  const size_t dot = path.rfind(L'.');
  return dot != std::wstring::npos && (name == std::wstring::npos || dot > name);
}

// The file that a command line starts, found as the service manager's process creation finds it:
// a quoted program is the quoted text; an unquoted one is the shortest text up to a blank (or the
// end) that names a file, so "C:\Program Files\x.exe" is C:\Program.exe when that exists. ".exe"
// is added to a name without an extension, and a name without a folder is searched for.
std::optional<FileIdentity> program_of(const std::wstring& command_line) {
  std::vector<std::wstring> candidates;
  if (!command_line.empty() && command_line[0] == L'"') {
    const size_t end = command_line.find(L'"', 1);
    candidates.push_back(command_line.substr(1, end == std::wstring::npos ? end : end - 1));
  } else {
    for (size_t blank = command_line.find_first_of(L" \t"); blank != std::wstring::npos;
         blank = command_line.find_first_of(L" \t", blank + 1)) {
      candidates.push_back(command_line.substr(0, blank));
    }
    candidates.push_back(command_line);
  }
  for (const std::wstring& candidate : candidates) {
    if (candidate.empty()) continue;
    if (candidate.find_first_of(L"\\/:") == std::wstring::npos) {
      // A bare name is searched for as process creation searches it: the system folders, then
      // PATH (this action runs from the system folder, as the service manager does).
      wchar_t found_path[MAX_PATH];
      const DWORD length =
          SearchPathW(nullptr, candidate.c_str(), L".exe", MAX_PATH, found_path, nullptr);
      if (length > 0 && length < MAX_PATH) return identity_of(found_path);
      continue;
    }
    if (std::optional<FileIdentity> found = identity_of(candidate)) return found;
    if (has_extension(candidate)) continue;
    if (std::optional<FileIdentity> found = identity_of(candidate + L".exe")) return found;
  }
  return std::nullopt;
}

// Lower case, backslashes only, no "\.\": the text of a path as far as it can be compared.
std::wstring comparable(std::wstring text) {
  for (wchar_t& c : text) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  for (size_t at; (at = text.find(L"\\.\\")) != std::wstring::npos;) text.erase(at, 2);
  return text;
}

// The installed folder and its files, as the actions look for them.
struct Kit {
  std::wstring folder;                // with its trailing backslash
  std::vector<std::wstring> spelled;  // the folder as comparable texts: long and 8.3 names
  std::optional<FileIdentity> host;
  std::optional<FileIdentity> display;

  explicit Kit(const std::wstring& installed_folder) : folder(with_separator(installed_folder)) {
    spelled.push_back(comparable(folder));
    wchar_t short_name[MAX_PATH];
    const DWORD length = GetShortPathNameW(folder.c_str(), short_name, MAX_PATH);
    if (length > 0 && length < MAX_PATH) spelled.push_back(comparable(short_name));
    host = identity_of(folder + kHostFile);
    display = identity_of(folder + kDisplayFile);
  }

  // A command line whose program is not there to compare, but which names pelto-service in the
  // folder: most likely a host of ours, whose removal must not leave it running.
  bool names_host(const std::wstring& command_line) const {
    const std::wstring text = comparable(command_line);
    if (text.find(L"pelto-service") == std::wstring::npos) return false;
    return std::any_of(spelled.begin(), spelled.end(), [&](const std::wstring& folder_text) {
      return text.find(folder_text + L"pelto-service") != std::wstring::npos;
    });
  }
};

struct HostService {
  std::wstring name;
  DWORD state;
  DWORD process_id;
  bool recognised;  // its program is the installed host, not just a command line naming it
};

// Whether the service `name` runs the installed host: by its program's identity, or, when its
// program cannot be found, by its command line naming the host in the folder.
std::optional<bool> runs_host(SC_HANDLE manager, const wchar_t* name, const Kit& kit) {
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_CONFIG);
  if (!service) return std::nullopt;
  DWORD size = 0;
  QueryServiceConfigW(service, nullptr, 0, &size);
  std::vector<BYTE> config(size + sizeof(QUERY_SERVICE_CONFIGW));
  auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
  std::optional<bool> ours;
  if (QueryServiceConfigW(service, info, static_cast<DWORD>(config.size()), &size) &&
      info->lpBinaryPathName) {
    const std::wstring command_line = expanded(info->lpBinaryPathName);
    if (std::optional<FileIdentity> program = program_of(command_line)) {
      if (kit.host && *program == *kit.host) ours = true;
    } else if (kit.names_host(command_line)) {
      ours = false;
    }
  }
  CloseServiceHandle(service);
  return ours;
}

// The services of the installed host, in whatever state. The list is read in as many pieces as
// the service manager hands out.
std::vector<HostService> services_of_host(SC_HANDLE manager, const Kit& kit) {
  std::vector<HostService> found;
  std::vector<BYTE> buffer(std::size_t{64} * 1024);
  DWORD resume = 0;
  for (;;) {
    DWORD needed = 0, count = 0;
    const bool last = EnumServicesStatusExW(
        manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
        static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr);
    if (!last && GetLastError() != ERROR_MORE_DATA) break;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (std::optional<bool> recognised = runs_host(manager, entries[i].lpServiceName, kit)) {
        const SERVICE_STATUS_PROCESS& status = entries[i].ServiceStatusProcess;
        found.push_back(
            {entries[i].lpServiceName, status.dwCurrentState, status.dwProcessId, *recognised});
      }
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

// Stops the service when it runs and waits until its process has ended too, so that the host's
// file is free; false when it has not after the wait.
bool stop_and_wait(MSIHANDLE install, SC_HANDLE manager, const HostService& host) {
  if (host.state == SERVICE_STOPPED) return true;
  SC_HANDLE service = OpenServiceW(manager, host.name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS);
  if (!service) return false;
  HANDLE process = host.process_id ? OpenProcess(SYNCHRONIZE, FALSE, host.process_id) : nullptr;
  log_line(install, L"PELTO: stopping service " + host.name +
                        (host.recognised ? L"" : L" (its command line names the installed host)"));
  SERVICE_STATUS status{};
  ControlService(service, SERVICE_CONTROL_STOP, &status);
  const ULONGLONG deadline = GetTickCount64() + kStopWaitMilliseconds;
  bool stopped = current_state(service) == SERVICE_STOPPED;
  while (!stopped && GetTickCount64() < deadline) {
    Sleep(kPollMilliseconds);
    stopped = current_state(service) == SERVICE_STOPPED;
  }
  if (stopped && process) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    stopped = WaitForSingleObject(process, left) == WAIT_OBJECT_0;
  }
  if (process) CloseHandle(process);
  if (!stopped) log_line(install, L"PELTO: service " + host.name + L" did not stop");
  CloseServiceHandle(service);
  return stopped;
}

struct KitProcess {
  DWORD id;
  HANDLE handle;  // SYNCHRONIZE and PROCESS_TERMINATE
};

// The processes whose program file is `program`.
std::vector<KitProcess> processes_of(const FileIdentity& program) {
  std::vector<KitProcess> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (bool more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                    entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[32768];
    DWORD size = static_cast<DWORD>(std::size(image));
    if (QueryFullProcessImageNameW(process, 0, image, &size) && identity_of(image) == program) {
      found.push_back({entry.th32ProcessID, process});
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return found;
}

BOOL CALLBACK ask_to_close(HWND window, LPARAM process_id) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t title[16] = L"";
  if (owner == static_cast<DWORD>(process_id) &&
      GetWindowTextW(window, title, static_cast<int>(std::size(title))) > 0 &&
      wcscmp(title, kDisplayWindowTitle) == 0) {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

// Asks every display of the folder to close, waits for them, and ends those left.
void close_displays(MSIHANDLE install, const Kit& kit) {
  if (!kit.display) return;
  std::vector<KitProcess> displays = processes_of(*kit.display);
  for (const KitProcess& display : displays) {
    log_line(install, L"PELTO: closing display process " + std::to_wstring(display.id));
    EnumWindows(ask_to_close, static_cast<LPARAM>(display.id));
  }
  const ULONGLONG deadline = GetTickCount64() + kStopWaitMilliseconds;
  for (const KitProcess& display : displays) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(display.handle, left) != WAIT_OBJECT_0) {
      log_line(install, L"PELTO: display process " + std::to_wstring(display.id) +
                            L" did not close: ending it");
      TerminateProcess(display.handle, 1);
      WaitForSingleObject(display.handle, kStopWaitMilliseconds);
    }
    CloseHandle(display.handle);
  }
}

// Whether a host runs from the folder other than as the process of one of `services`.
bool host_runs_outside(MSIHANDLE install, const Kit& kit,
                       const std::vector<HostService>& services) {
  if (!kit.host) return false;
  bool found = false;
  for (const KitProcess& host : processes_of(*kit.host)) {
    const bool of_service = std::any_of(services.begin(), services.end(), [&](const auto& s) {
      return s.state != SERVICE_STOPPED && s.process_id == host.id;
    });
    if (!of_service) {
      log_line(install, L"PELTO: " + kit.folder + kHostFile + L" runs as process " +
                            std::to_wstring(host.id) +
                            L", not as a service of its own: end it, then remove PELTO again");
      found = true;
    }
    CloseHandle(host.handle);
  }
  return found;
}

// Services to start again, one name per line, as StartServiceHosts gets them.
std::vector<std::wstring> lines_of(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    if (end > start) lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

// The custom actions, which the MSI calls by name.
extern "C" {
__declspec(dllexport) UINT __stdcall StopKitPrograms(MSIHANDLE install);
__declspec(dllexport) UINT __stdcall CheckNoStrayHosts(MSIHANDLE install);
__declspec(dllexport) UINT __stdcall RememberRunningHosts(MSIHANDLE install);
__declspec(dllexport) UINT __stdcall StartServiceHosts(MSIHANDLE install);
__declspec(dllexport) UINT __stdcall CheckKitFilesRemoved(MSIHANDLE install);
}

extern "C" __declspec(dllexport) UINT __stdcall StopKitPrograms(MSIHANDLE install) {
  const std::wstring folder = property(install, L"CustomActionData");
  if (folder.empty()) return ERROR_SUCCESS;
  const Kit kit(folder);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return ERROR_INSTALL_FAILURE;
  bool all_stopped = true;
  for (const HostService& service : services_of_host(manager, kit))
    all_stopped = stop_and_wait(install, manager, service) && all_stopped;
  CloseServiceHandle(manager);
  close_displays(install, kit);
  if (host_runs_outside(install, kit, {})) all_stopped = false;
  return all_stopped ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

extern "C" __declspec(dllexport) UINT __stdcall CheckNoStrayHosts(MSIHANDLE install) {
  const std::wstring folder = property(install, L"INSTALLDIR");
  if (folder.empty()) return ERROR_SUCCESS;
  const Kit kit(folder);
  std::vector<HostService> services;
  if (SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE)) {
    services = services_of_host(manager, kit);
    CloseServiceHandle(manager);
  }
  return host_runs_outside(install, kit, services) ? ERROR_INSTALL_FAILURE : ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RememberRunningHosts(MSIHANDLE install) {
  const std::wstring folder = property(install, L"INSTALLDIR");
  if (folder.empty()) return ERROR_SUCCESS;
  const Kit kit(folder);
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
  if (!manager) return ERROR_SUCCESS;  // nothing known to start again
  std::wstring running;
  for (const HostService& service : services_of_host(manager, kit)) {
    if (service.state == SERVICE_STOPPED || service.state == SERVICE_STOP_PENDING) continue;
    log_line(install, L"PELTO: service " + service.name + L" runs and is started again");
    running += service.name + L"\n";
  }
  CloseServiceHandle(manager);
  MsiSetPropertyW(install, L"StartServiceHosts", running.c_str());
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall StartServiceHosts(MSIHANDLE install) {
  const std::vector<std::wstring> names = lines_of(property(install, L"CustomActionData"));
  if (names.empty()) return ERROR_SUCCESS;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return ERROR_SUCCESS;  // a host left stopped still starts at the next boot
  for (const std::wstring& name : names) {
    SC_HANDLE service = OpenServiceW(manager, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
    if (!service) continue;
    if (current_state(service) == SERVICE_STOPPED) {
      log_line(install, L"PELTO: starting service " + name);
      StartServiceW(service, 0, nullptr);
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall CheckKitFilesRemoved(MSIHANDLE install) {
  const std::wstring folder = with_separator(property(install, L"CustomActionData"));
  if (folder.size() <= 1) return ERROR_SUCCESS;
  bool left = false;
  for (const wchar_t* name : {kHostFile, kDisplayFile, kLoaderFile}) {
    const std::wstring path = folder + name;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    log_line(install, L"PELTO: " + path + L" is in use and is removed at the next restart");
    MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    left = true;
  }
  if (!left) return ERROR_SUCCESS;
  // The package then ends with 3010; where the engine refuses that here, the removal fails and is
  // rolled back instead of ending in success with files left.
  return MsiSetMode(install, MSIRUNMODE_REBOOTATEND, TRUE) == ERROR_SUCCESS ? ERROR_SUCCESS
                                                                            : ERROR_INSTALL_FAILURE;
}
