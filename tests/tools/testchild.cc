// A child program for the black-box tests: it runs the commands given as its arguments, in order,
// so that one binary can play every kind of supervised program (one that prints, exits with a
// given code, crashes, sleeps, or reports its arguments, environment and working folder).
//
//   args A B ...      print ["A","B",...] as one JSON line and end (all later arguments are data)
//   print TEXT        write TEXT and a line feed to standard output
//   eprint TEXT       the same on standard error
//   env NAME          print "env NAME=VALUE", or "env NAME unset"
//   cwd               print "cwd: FOLDER"
//   stdin             read standard input to its end, print "stdin: N bytes"
//   pidfile PATH      write the process id to PATH
//   sleep SECONDS     sleep (fractions allowed)
//   spew BYTES        write BYTES bytes of text to standard output in large blocks
//   crash             die of an access violation (Windows) or SIGSEGV (Linux)
//   exit CODE         end with CODE at once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#include <climits>
#endif

namespace {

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

size_t read_stdin() {
  size_t total = 0;
  char buffer[4096];
  ssize_t got;
  while ((got = read(0, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(got);
  return total;
}
#endif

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
      std::ofstream(operand()) << process_id() << "\n";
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
    } else if (command == "crash") {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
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
