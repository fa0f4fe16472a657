#include "service/child_process.h"

#include <windows.h>

#include "common/system.h"
#include "common/win32/scoped_handle.h"
#include "common/win32/text_win32.h"
#include "service/batch_command_line.h"
#include "service/child_environment.h"
#include "service/exit_status.h"
#include "service/folders.h"
#include "service/windows_command_line.h"

namespace pelto {

namespace {

class WindowsChild final : public Child {
 public:
  WindowsChild(HANDLE process, HANDLE thread, ScopedHandle job)
      : process_(process), thread_(thread), job_(std::move(job)) {}

  // A child that ended by itself, or that can no longer be followed, leaves what it started to
  // itself: the job lets go of its programs before its last handle closes.
  ~WindowsChild() override {
    if (job_.valid()) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION none = {};
      SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &none, sizeof none);
    }
  }

  ChildState poll() override {
    // WaitForSingleObject rather than STILL_ACTIVE alone: a child may well end with code 259.
    switch (WaitForSingleObject(process_.get(), 0)) {
      case WAIT_TIMEOUT:
        return {ChildState::Kind::running, {}};
      case WAIT_OBJECT_0: {
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.get(), &code)) {
          return {ChildState::Kind::unknown, system_error_text(GetLastError())};
        }
        return {ChildState::Kind::ended, exit_code_text(code)};
      }
      default:
        return {ChildState::Kind::unknown, system_error_text(GetLastError())};
    }
  }

  // A stop ends the child's job, and with it every program the child has started (a batch
  // file's cmd.exe and its program, a launcher and what it launched).
  void terminate_and_wait() override {
    if (!job_.valid() || !TerminateJobObject(job_.get(), 1)) {
      TerminateProcess(process_.get(), 1);
    }
    WaitForSingleObject(process_.get(), INFINITE);
  }

  std::int64_t pid() const override { return GetProcessId(process_.get()); }

 private:
  ScopedHandle process_;
  ScopedHandle thread_;
  ScopedHandle job_;
};

// A job of the child's own, so that a stop ends everything the child started. When the program
// is to end with the host, the job kills its programs once its last handle closes, which the
// system does for a host that dies in any way (killed, crashed, ended by the service manager).
// Without kill-on-close, a host that ends without a stop leaves the job's programs running. An
// invalid handle when the system refuses the job; the child then runs without one, and a stop
// ends only the child.
ScopedHandle job_for(HANDLE process, ChildLifetime lifetime) {
  ScopedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return job;
  if (lifetime == ChildLifetime::ends_with_host) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    // Refused, the job still ends the tree at a stop; only a dying host leaves it running.
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  if (!AssignProcessToJobObject(job.get(), process)) return ScopedHandle();
  return job;
}

// The interpreter starts whether or not its batch file is there and then reports a missing one
// as an unknown command, or runs nothing for a folder, and its exit looks like the program's.
// So a batch file must open as a regular file before the interpreter starts, and fails the
// start as a missing program does.
Result<Done> check_batch_file(const std::string& path) {
  ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A folder does not open without backup semantics: access denied, as for a folder as program.
  if (!file.valid()) return Failure{system_error_text(GetLastError())};
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return Failure{kNotRegularFile};
  return Done{};
}

std::wstring folder_from(UINT (*query)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  UINT n = query(buffer, MAX_PATH + 1);
  return n > 0 && n <= MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

ProgramLookup system_program_lookup() {
  ProgramLookup lookup;
  lookup.search_folders.push_back(program_folder());
  for (auto query : {&GetSystemDirectoryW, &GetWindowsDirectoryW}) {
    std::wstring folder = folder_from(query);
    if (!folder.empty()) lookup.search_folders.push_back(to_utf8(folder));
  }
  for (std::string& folder : split_search_path(environment_variable("PATH").value_or(""))) {
    lookup.search_folders.push_back(std::move(folder));
  }
  lookup.is_file = [](const std::string& path) {
    DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  return lookup;
}

std::vector<std::wstring> host_environment() {
  std::vector<std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      variables.emplace_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  return variables;
}

// The host's environment with `set` replacing variables of the same names, as the sorted block
// CreateProcessW takes.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::pair<std::wstring, std::wstring>> wide_set;
  wide_set.reserve(set.size());
  for (const auto& [name, value] : set) wide_set.emplace_back(to_wide(name), to_wide(value));
  std::wstring result;
  for (const std::wstring& variable :
       child_environment(host_environment(), wide_set, EnvironmentStyle::windows)) {
    result += variable;
    result += L'\0';
  }
  result += L'\0';
  return result;
}

// The command interpreter, and programs that search as it does, look for a bare command name
// in their working folder before PATH. Every child works in the data folder, so a file placed
// there (hostname.bat) would run in place of a system command, with the service's rights. This
// switch takes the working folder out of that search and changes nothing else.
const std::pair<std::string, std::string> kNoSearchInWorkingFolder = {
    "NoDefaultCurrentDirectoryInExePath", "1"};

Result<Done> inheritable_duplicate(HANDLE source, ScopedHandle& target) {
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), target.out(), 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return Failure{system_error_text(GetLastError())};
  }
  return Done{};
}

}  // namespace

Result<std::unique_ptr<Child>> start_child(const LaunchSpec& spec, const HostLog& log,
                                           ChildLifetime lifetime) {
  // The child's standard handles are the host's own doing, not the program's: their failures
  // carry no program prefix, unlike those of finding and starting the program.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (input.get() == INVALID_HANDLE_VALUE) return Failure{system_error_text(GetLastError())};
  ScopedHandle output, error;
  if (Result<Done> done = inheritable_duplicate(log.native(), output); !done)
    return Failure{done.error()};
  if (Result<Done> done = inheritable_duplicate(log.native(), error); !done)
    return Failure{done.error()};

  Result<std::string> program_file = find_program(spec.program, system_program_lookup());
  if (!program_file) return Failure{spec.program + ": " + program_file.error()};
  Result<WindowsStart> how = windows_start(spec.program, program_file.value(), spec.arguments,
                                           to_utf8(folder_from(&GetSystemDirectoryW)));
  if (!how) return Failure{spec.program + ": " + how.error()};
  if (is_batch_file(program_file.value())) {
    if (Result<Done> usable = check_batch_file(program_file.value()); !usable)
      return Failure{spec.program + ": " + usable.error()};
  }

  // Only these three handles go to the child, whatever else the host holds. From here on every
  // way out passes the deletion of the list.
  HANDLE inherited[] = {input.get(), output.get(), error.get()};
  SIZE_T attribute_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_storage(attribute_size);
  auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
  const bool list_initialized =
      InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size);
  const bool have_list = list_initialized &&
                         UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                   inherited, sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = error.get();
  startup.lpAttributeList = have_list ? attributes : nullptr;

  std::vector<std::pair<std::string, std::string>> variables = spec.extra_environment;
  variables.push_back(kNoSearchInWorkingFolder);
  std::wstring environment = environment_block(variables);
  std::wstring working_folder = to_wide(spec.working_folder);
  // No console window, and not the host's console: Ctrl+C or closing the console ends only the
  // host.
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);

  std::wstring command_line = to_wide(how->command_line);
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessW(to_wide(how->application).c_str(), command_line.data(), nullptr,
                                nullptr, TRUE, flags, environment.data(), working_folder.c_str(),
                                &startup.StartupInfo, &process);
  DWORD start_error = GetLastError();
  // Also when the handle list could not be put into it: an initialized list is always deleted.
  if (list_initialized) DeleteProcThreadAttributeList(attributes);
  if (!started) return Failure{spec.program + ": " + system_error_text(start_error)};
  auto child = std::make_unique<WindowsChild>(process.hProcess, process.hThread,
                                              job_for(process.hProcess, lifetime));
  if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
    DWORD resume_error = GetLastError();
    child->terminate_and_wait();
    return Failure{spec.program + ": " + system_error_text(resume_error)};
  }
  return std::unique_ptr<Child>(std::move(child));
}

}  // namespace pelto
