#include "service/child_process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "common/system.h"
#include "common/win32/scoped_handle.h"
#include "common/win32/text_win32.h"
#include "service/exit_status.h"
#include "service/folders.h"
#include "service/windows_command_line.h"

namespace pelto {

namespace {

class WindowsChild final : public Child {
 public:
  WindowsChild(HANDLE process, HANDLE thread, HANDLE job)
      : process_(process), thread_(thread), job_(job) {}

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

 private:
  ScopedHandle process_;
  ScopedHandle thread_;
  ScopedHandle job_;
};

// A job of the child's own, without kill-on-close: when the host ends without a stop (console
// mode, killed from outside), the job goes and the programs in it keep running. Nothing when
// the system refuses the job; the child then runs without one, and a stop ends only the child.
HANDLE job_for(HANDLE process) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr && !AssignProcessToJobObject(job, process)) {
    CloseHandle(job);
    job = nullptr;
  }
  return job;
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

bool same_name_ignoring_case(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// The host's environment with PELTO_SERVICE replaced, as the sorted block CreateProcessW takes.
std::wstring environment_block(const std::pair<std::string, std::string>& extra) {
  const std::wstring name = to_wide(extra.first);
  std::vector<std::wstring> variables;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring variable = entry;
      // Names may start with '=' (the per-drive folders); the name ends at the next '='.
      size_t equals = variable.find(L'=', 1);
      if (!same_name_ignoring_case(variable.substr(0, equals), name)) variables.push_back(variable);
    }
    FreeEnvironmentStringsW(block);
  }
  variables.push_back(name + L"=" + to_wide(extra.second));
  std::sort(variables.begin(), variables.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.substr(0, a.find(L'=', 1)).c_str(), b.substr(0, b.find(L'=', 1)).c_str()) < 0;
  });
  std::wstring result;
  for (const std::wstring& variable : variables) {
    result += variable;
    result += L'\0';
  }
  result += L'\0';
  return result;
}

Result<Done> inheritable_duplicate(HANDLE source, ScopedHandle& target) {
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), target.out(), 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return Failure{system_error_text(GetLastError())};
  }
  return Done{};
}

}  // namespace

Result<std::unique_ptr<Child>> start_child(const LaunchSpec& spec, const HostLog& log) {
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

  std::wstring environment = environment_block(spec.extra_environment);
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
  auto child =
      std::make_unique<WindowsChild>(process.hProcess, process.hThread, job_for(process.hProcess));
  if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
    DWORD resume_error = GetLastError();
    child->terminate_and_wait();
    return Failure{spec.program + ": " + system_error_text(resume_error)};
  }
  return std::unique_ptr<Child>(std::move(child));
}

}  // namespace pelto
