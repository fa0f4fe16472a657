// A child program for the black-box tests: it runs the commands given as its arguments, in order,
// so that one binary can play every kind of supervised program (one that prints, exits with a
// given code, crashes, sleeps, or reports its arguments, environment and working folder).
//
//   args A B ...      print ["A","B",...] as one JSON line and end (all later arguments are data)
//   print TEXT        write TEXT and a line feed to standard output
//   write TEXT        write TEXT alone (no line feed) to standard output
//   eprint TEXT       the same on standard error
//   env NAME          print "env NAME=VALUE", or "env NAME unset"
//   cwd               print "cwd: FOLDER"
//   stdin             read standard input to its end, print "stdin: N bytes"
//   pidfile PATH      write the process id to PATH
//   sleep SECONDS     sleep (fractions allowed)
//   spew BYTES        write BYTES bytes of text to standard output in large blocks
//   flood THREADS SECONDS  THREADS threads write numbered records as fast as they can, each
//                     record one write, alternately to standard output and standard error;
//                     at the end "flood: THREADS threads RECORDS records BYTES bytes"
//   closestd          close standard input, output and error
//   phase PATH G0 | G1 | ...  count this start in PATH (0 the first time) and run only group
//                     number count of the commands that follow, the last group again once the
//                     count passes the end: one entry plays a different program at each restart
//   crash             die of an access violation (Windows) or SIGSEGV (Linux)
//   exit CODE         end with CODE at once
//   running PIDFILE   print "running" while the process whose id PIDFILE holds runs, "gone"
//                     once it has ended (a process that started after the file was written is
//                     another one that got the id)
//   end PIDFILE       end that process at once (TerminateProcess, SIGKILL) and print "ended",
//                     or "gone"
//   instances PATH    print "instances:" and the ids of the processes that run the program file
//                     PATH, each after a blank (ids from the system's process list, to count;
//                     only endinstances ends them, by their handles)
//   endinstances PATH end at once every process that runs PATH, each through the handle it was
//                     recognised by, and print "ended:" and their ids as instances does
//   readfile PATH     open PATH for reading as a log viewer would, print "read N bytes"
//   appendfile PATH T open PATH for appending as another writer would, append T and a line feed
//   move FROM TO      rename FROM to TO, replacing TO
//   delete PATH       delete PATH
//   fds               print "fds: N N ..." with the open descriptors (Linux)
//   rmdir PATH        remove the empty folder PATH
//   hold PATH         open PATH (made when missing) sharing nothing, as a backup or a virus
//                     scanner may (Windows; Linux opens it alone), until the process ends;
//                     print "held"
//   version PATH      print "version: FIXED FILEVERSION DESCRIPTION" from the version resource of
//                     the program file PATH (Windows; "version: none" without one)
//   lock PATH         lock PATH (made when missing) as a running program does, until the
//                     process ends: flock LOCK_EX (Linux), LockFileEx on its first byte
//                     (Windows); print "locked"
// File commands print "failed: CODE" when the system refuses.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
// windows.h first: it needs its types.
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <ctime>
#include <iterator>
#endif

namespace {

// How much later than a pidfile's time its process may seem to have started, in seconds: Linux
// stamps files with a clock that moves in whole kernel ticks (up to 10 ms), and its process starts
// are counted in ticks of 10 ms. A launcher writes the id less than a millisecond after the start.
constexpr double kWrittenTimeSlack = 0.02;

void emit(bool error_stream, const std::string& text) {
#ifdef _WIN32
  HANDLE h = GetStdHandle(error_stream ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD done = 0;
    if (!WriteFile(h, p, static_cast<DWORD>(left), &done, nullptr) || done == 0) return;
    p += done;
    left -= done;
  }
#else
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t done = write(error_stream ? 2 : 1, p, left);
    if (done <= 0) return;
    p += done;
    left -= static_cast<size_t>(done);
  }
#endif
}

#ifdef _WIN32
std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::string environment(const std::string& name, bool& found) {
  std::wstring wname(name.begin(), name.end());
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  found = n != 0;
  if (!found) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
  value.resize(n);
  return utf8(value);
}

std::string current_folder() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  return utf8(std::wstring(buffer, n));
}

unsigned long process_id() {
  return GetCurrentProcessId();
}

std::wstring wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Whether the process whose id a pidfile holds still runs: the one that started before the file
// was written, not a later one that got its id (Windows gives ids of ended processes out again
// within moments, and a test must never take another test's process for its own). With `end`,
// it is ended through the same handle, which keeps the id from passing on in between.
bool written_process_runs(unsigned long pid, const std::string& pidfile, bool end) {
  WIN32_FILE_ATTRIBUTE_DATA file{};
  if (!GetFileAttributesExW(wide(pidfile).c_str(), GetFileExInfoStandard, &file)) return false;
  HANDLE process = OpenProcess(
      (end ? PROCESS_TERMINATE : 0) | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return false;
  FILETIME created{}, exited{}, kernel{}, user{};
  // File and process times count 100 ns.
  auto ticks = [](FILETIME t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const auto slack = static_cast<uint64_t>(kWrittenTimeSlack * 1e7);
  const bool runs = GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                    ticks(created) <= ticks(file.ftLastWriteTime) + slack &&
                    WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  if (runs && end) TerminateProcess(process, 1);
  CloseHandle(process);
  return runs;
}

// With `end`, each is ended through the handle that recognised it: an id from the list alone may
// be another process's by the time it is used.
std::vector<unsigned long> instances(const std::string& program, bool end) {
  std::vector<unsigned long> found;
  wchar_t wanted[MAX_PATH * 4];
  if (GetFullPathNameW(wide(program).c_str(), MAX_PATH * 4, wanted, nullptr) == 0) return found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    HANDLE process =
        OpenProcess((end ? PROCESS_TERMINATE : 0) | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                    FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t image[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (QueryFullProcessImageNameW(process, 0, image, &size) && _wcsicmp(image, wanted) == 0 &&
        WaitForSingleObject(process, 0) == WAIT_TIMEOUT && (!end || TerminateProcess(process, 1))) {
      found.push_back(entry.th32ProcessID);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return found;
}

// Other programs share a file the way Notepad or a log viewer does: reading and writing shared.
std::string file_command(const std::string& command, const std::string& path,
                         const std::string& operand) {
  auto failed = [] { return "failed: " + std::to_string(GetLastError()); };
  if (command == "move") {
    return MoveFileExW(wide(path).c_str(), wide(operand).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? "moved"
               : failed();
  }
  if (command == "delete") return DeleteFileW(wide(path).c_str()) ? "deleted" : failed();
  if (command == "rmdir") return RemoveDirectoryW(wide(path).c_str()) ? "removed" : failed();
  bool append = command == "appendfile";
  HANDLE file = CreateFileW(wide(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed();
  std::string result;
  if (append) {
    std::string line = operand + "\n";
    DWORD done = 0;
    result = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &done, nullptr)
                 ? "appended"
                 : failed();
  } else {
    size_t total = 0;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
    result = "read " + std::to_string(total) + " bytes";
  }
  CloseHandle(file);
  return result;
}

// What Explorer and an inventory tool read: the fixed file version and two of the strings.
std::string version_command(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide(path).c_str(), &ignored);
  if (size == 0) return "version: none";
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(wide(path).c_str(), 0, size, data.data())) return "version: none";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
    return "version: none";
  }
  auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\041D04B0\\") + name;
    if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars)) {
      return std::string("?");
    }
    return utf8(std::wstring(value, chars > 0 ? chars - 1 : 0));
  };
  return "version: " + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS)) + " " + text(L"FileVersion") + " " +
         text(L"FileDescription");
}

// Held until the process ends: the handle is never closed.
std::string hold_command(const std::string& command, const std::string& path) {
  auto failed = [] { return "failed: " + std::to_string(GetLastError()); };
  const bool lock = command == "lock";
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | (lock ? 0 : GENERIC_WRITE),
                            lock ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed();
  if (!lock) return "held";
  OVERLAPPED start{};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)
             ? "locked"
             : failed();
}

void close_standard_streams() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    CloseHandle(GetStdHandle(which));
  }
}

size_t read_stdin() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  size_t total = 0;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) total += got;
  return total;
}
#else
std::string environment(const std::string& name, bool& found) {
  const char* value = std::getenv(name.c_str());
  found = value != nullptr;
  return found ? value : "";
}

std::string current_folder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "?";
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}

// Field `number` (counted from 1, as proc(5) does) of /proc/PID/stat, "" when unreadable.
std::string stat_field(unsigned long pid, int number) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::ostringstream contents;
  contents << stat.rdbuf();
  const std::string text = contents.str();
  // The command name (field 2) is in parentheses and may hold blanks: count after it.
  const size_t paren = text.rfind(')');
  if (paren == std::string::npos) return {};
  std::istringstream rest(text.substr(paren + 1));
  std::string field;
  for (int i = 3; i <= number && rest >> field; ++i) {
    if (i == number) return field;
  }
  return {};
}

double seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Whether the process whose id a pidfile holds still runs: the one that started before the file
// was written, not a later one that got its id once the counter wrapped (32768 by default). With
// `end`, it is ended through a pidfd taken before the check, so that the signal cannot reach a
// later process with the same id.
bool written_process_runs(unsigned long pid, const std::string& pidfile, bool end) {
  struct stat file {};
  if (::stat(pidfile.c_str(), &file) != 0) return false;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidfd < 0) return false;
  // The start in clock ticks after boot, placed on the wall clock the file's time is on.
  timespec now{}, since_boot{};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_BOOTTIME, &since_boot);
  const std::string start = stat_field(pid, 22);
  const double started = start.empty()
                             ? INFINITY
                             : std::stod(start) / static_cast<double>(sysconf(_SC_CLK_TCK)) +
                                   seconds(now) - seconds(since_boot);
  const bool runs =
      started <= seconds(file.st_mtim) + kWrittenTimeSlack && stat_field(pid, 3) != "Z";
  if (runs && end) syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
  close(pidfd);
  return runs;
}

bool process_alive(unsigned long pid) {
  // A zombie still answers kill(0): look at its state as well.
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  return stat_field(pid, 3) != "Z";
}

// With `end`, each is ended through a pidfd taken before its program file is looked at, so that
// the signal cannot reach a later process that got the id.
std::vector<unsigned long> instances(const std::string& program, bool end) {
  std::vector<unsigned long> found;
  // A deleted program file has no real path any more: then the path as given.
  char resolved[PATH_MAX];
  const std::string wanted = realpath(program.c_str(), resolved) ? resolved : program;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return found;
  while (dirent* entry = readdir(folder)) {
    unsigned long pid = std::strtoul(entry->d_name, nullptr, 10);
    if (pid == 0) continue;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (pidfd < 0) continue;
    char target[PATH_MAX];
    ssize_t n = readlink(("/proc/" + std::string(entry->d_name) + "/exe").c_str(), target,
                         sizeof target - 1);
    if (n <= 0) {
      close(pidfd);
      continue;
    }
    std::string image(target, static_cast<size_t>(n));
    // A program file deleted since it started still runs, under its old name.
    const std::string deleted = " (deleted)";
    if (image.size() > deleted.size() && image.ends_with(deleted))
      image.resize(image.size() - deleted.size());
    if (image == wanted && process_alive(pid) &&
        (!end || syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0)) {
      found.push_back(pid);
    }
    close(pidfd);
  }
  closedir(folder);
  return found;
}

std::string file_command(const std::string& command, const std::string& path,
                         const std::string& operand) {
  auto failed = [] { return "failed: " + std::to_string(errno); };
  if (command == "move")
    return std::rename(path.c_str(), operand.c_str()) == 0 ? "moved" : failed();
  if (command == "delete") return unlink(path.c_str()) == 0 ? "deleted" : failed();
  if (command == "rmdir") return ::rmdir(path.c_str()) == 0 ? "removed" : failed();
  if (command == "appendfile") {
    std::ofstream file(path, std::ios::app | std::ios::binary);
    if (!file) return failed();
    file << operand << "\n";
    return "appended";
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return failed();
  std::ostringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  return "read " + std::to_string(text.size()) + " bytes";
}

// Held until the process ends: the descriptor is never closed.
std::string hold_command(const std::string& command, const std::string& path) {
  auto failed = [] { return "failed: " + std::to_string(errno); };
  const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failed();
  if (command != "lock") return "held";
  return flock(fd, LOCK_EX | LOCK_NB) == 0 ? "locked" : failed();
}

std::string open_descriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return "failed: " + std::to_string(errno);
  std::vector<int> numbers;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    int number = std::atoi(entry->d_name);
    if (number != dirfd(folder)) numbers.push_back(number);
  }
  closedir(folder);
  std::sort(numbers.begin(), numbers.end());
  for (int number : numbers) list += " " + std::to_string(number);
  return list;
}

void close_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) close(fd);
}

size_t read_stdin() {
  size_t total = 0;
  char buffer[4096];
  ssize_t got;
  while ((got = read(0, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(got);
  return total;
}
#endif

// One record of `flood`: which stream and thread, the thread's sequence number and a payload
// whose length and letters follow from both, so that a reader can check every byte.
std::string flood_record(unsigned thread, unsigned long long sequence, bool error_stream) {
  char head[40];
  std::snprintf(head, sizeof head, "%c%02u:%06llu:", error_stream ? 'e' : 'o', thread, sequence);
  return head +
         std::string(static_cast<size_t>(sequence % 97),
                     static_cast<char>('a' + (thread + sequence) % 26)) +
         "\n";
}

std::string flood(unsigned threads, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<unsigned long long> records(threads), bytes(threads);
  std::vector<std::thread> writers;
  for (unsigned t = 0; t < threads; ++t) {
    writers.emplace_back([&, t] {
      for (unsigned long long n = 0; std::chrono::steady_clock::now() < end; ++n) {
        std::string record = flood_record(t, n, n % 2 == 1);
        emit(n % 2 == 1, record);
        records[t] = n + 1;
        bytes[t] += record.size();
      }
    });
  }
  unsigned long long total_records = 0, total_bytes = 0;
  for (unsigned t = 0; t < threads; ++t) {
    writers[t].join();
    total_records += records[t];
    total_bytes += bytes[t];
  }
  return "flood: " + std::to_string(threads) + " threads " + std::to_string(total_records) +
         " records " + std::to_string(total_bytes) + " bytes\n";
}

int run(const std::vector<std::string>& args);

// Counts this start in `path` and runs the group of `rest` ("|" separates groups) that the
// count selects, the last one once the count passes the end.
int run_phase(const std::string& path, const std::vector<std::string>& rest) {
  unsigned long count = 0;
  if (std::ifstream previous(path); previous) previous >> count;
  std::ofstream(path + ".partial") << count + 1 << "\n";
  file_command("move", path + ".partial", path);
  std::vector<std::vector<std::string>> groups(1);
  for (const std::string& arg : rest) {
    if (arg == "|") {
      groups.emplace_back();
    } else {
      groups.back().push_back(arg);
    }
  }
  return run(groups[count < groups.size() ? count : groups.size() - 1]);
}

int run(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& command = args[i];
    auto operand = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : ""; };
    if (command == "args") {
      nlohmann::json list(
          std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
      emit(false, "args: " + list.dump() + "\n");
      return 0;
    } else if (command == "print") {
      emit(false, operand() + "\n");
    } else if (command == "write") {
      emit(false, operand());
    } else if (command == "fds") {
#ifdef _WIN32
      emit(false, "fds: unknown on Windows\n");
#else
      emit(false, "fds:" + open_descriptors() + "\n");
#endif
    } else if (command == "eprint") {
      emit(true, operand() + "\n");
    } else if (command == "env") {
      std::string name = operand();
      bool found = false;
      std::string value = environment(name, found);
      emit(false, found ? "env " + name + "=" + value + "\n" : "env " + name + " unset\n");
    } else if (command == "cwd") {
      emit(false, "cwd: " + current_folder() + "\n");
    } else if (command == "stdin") {
      emit(false, "stdin: " + std::to_string(read_stdin()) + " bytes\n");
    } else if (command == "pidfile") {
      // Written aside and moved into place, so that a reader never sees half a number.
      std::string path = operand();
      std::ofstream(path + ".partial") << process_id() << "\n";
      file_command("move", path + ".partial", path);
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(operand())));
    } else if (command == "spew") {
      unsigned long long left = std::stoull(operand());
      std::string block(1 << 20, 'x');
      for (size_t k = 63; k < block.size(); k += 64) block[k] = '\n';
      while (left > 0) {
        size_t n = left < block.size() ? static_cast<size_t>(left) : block.size();
        emit(false, block.substr(0, n));
        left -= n;
      }
    } else if (command == "flood") {
      unsigned threads = static_cast<unsigned>(std::stoul(operand()));
      double seconds = std::stod(operand());
      std::string summary = flood(threads, seconds);
      emit(false, summary);
    } else if (command == "closestd") {
      close_standard_streams();
    } else if (command == "phase") {
      std::string path = operand();
      return run_phase(
          path, std::vector<std::string>(args.begin() + static_cast<long>(i) + 1, args.end()));
    } else if (command == "crash") {
      volatile int* nowhere = nullptr;
      // The write through a null pointer is the point: the crash the tests ask for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
      *nowhere = 1;
#pragma GCC diagnostic pop
    } else if (command == "end" || command == "running") {
      const std::string pidfile = operand();
      std::ifstream file(pidfile);
      unsigned long pid = 0;
      const bool end = command == "end";
      const bool runs = file >> pid && written_process_runs(pid, pidfile, end);
      emit(false, !runs ? "gone\n" : end ? "ended\n" : "running\n");
    } else if (command == "instances" || command == "endinstances") {
      const bool end = command == "endinstances";
      std::string list = end ? "ended:" : "instances:";
      for (unsigned long pid : instances(operand(), end)) list += " " + std::to_string(pid);
      emit(false, list + "\n");
    } else if (command == "readfile" || command == "delete" || command == "rmdir") {
      emit(false, file_command(command, operand(), "") + "\n");
    } else if (command == "version") {
#ifdef _WIN32
      emit(false, version_command(operand()) + "\n");
#else
      emit(false, "version: none\n");
#endif
    } else if (command == "hold" || command == "lock") {
      const std::string path = operand();
      emit(false, hold_command(command, path) + "\n");
    } else if (command == "appendfile" || command == "move") {
      std::string path = operand();
      emit(false, file_command(command, path, operand()) + "\n");
    } else if (command == "exit") {
      return static_cast<int>(std::stoul(operand()));
    } else {
      emit(true, "testchild: unknown command " + command + "\n");
      return 99;
    }
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
// MinGW's headers do not declare the entry point of a -municode program.
int wmain(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  return run(args);
}
#else
int main(int argc, char** argv) {
  return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
