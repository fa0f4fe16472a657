#include "display/qt/restart_in_place_qt.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/system.h"
#include "display/qt/zygote_watch_qt.h"

namespace pelto {

namespace {

// How long the engine's processes of the old run may take to end after SIGKILL; one that is stuck
// in the kernel beyond it is left behind rather than the restart.
constexpr auto kEndingBound = std::chrono::seconds(5);

// Names the memory file that carries the first run's configuration answers into the new run,
// as "PID:FD" (the pid, which the new run keeps, so that no other program's variable is taken).
constexpr char kAnswersVariable[] = "PELTO_DISPLAY_FIRST_RUN_CONFIG";

// What loading the configuration asked of the file system, and the answers it got.
struct ConfigAnswers {
  std::map<std::string, bool> exists;
  std::map<std::string, std::optional<std::string>> contents;
};

// Each text as its length, a colon and its bytes: paths and contents are passed on exactly,
// whatever bytes they hold.
void put(std::string& out, const std::string& text) {
  out += std::to_string(text.size()) + ':' + text;
}

std::optional<std::string> take(const std::string& in, size_t& at) {
  const size_t colon = in.find(':', at);
  if (colon == std::string::npos) return std::nullopt;
  char* end = nullptr;
  const unsigned long long size = std::strtoull(in.c_str() + at, &end, 10);
  if (end != in.c_str() + colon || size > in.size() - colon - 1) return std::nullopt;
  at = colon + 1 + size;
  return in.substr(colon + 1, size);
}

std::string written(const ConfigAnswers& answers) {
  std::string out;
  for (const auto& [path, exists] : answers.exists) {
    put(out, "exists");
    put(out, path);
    put(out, exists ? "1" : "0");
  }
  for (const auto& [path, content] : answers.contents) {
    put(out, content ? "file" : "none");
    put(out, path);
    put(out, content.value_or(""));
  }
  return out;
}

// A text that is not what `written` makes gives no answers: the files are asked again.
ConfigAnswers read_back(const std::string& in) {
  ConfigAnswers answers;
  for (size_t at = 0; at < in.size();) {
    const std::optional<std::string> kind = take(in, at);
    const std::optional<std::string> path = kind ? take(in, at) : std::nullopt;
    const std::optional<std::string> value = path ? take(in, at) : std::nullopt;
    if (!value) return {};
    if (*kind == "exists") {
      answers.exists[*path] = *value == "1";
    } else if (*kind == "file") {
      answers.contents[*path] = *value;
    } else {
      answers.contents[*path] = std::nullopt;
    }
  }
  return answers;
}

std::string own_tag() {
  return std::to_string(getpid()) + ":";
}

// The answers that the run before this one handed over, once; the variable is removed so that
// no process started from here sees it.
ConfigAnswers handed_over() {
  const char* value = std::getenv(kAnswersVariable);
  if (value == nullptr) return {};
  const std::string text = value;
  unsetenv(kAnswersVariable);
  const std::string tag = own_tag();
  if (text.compare(0, tag.size(), tag) != 0) return {};
  const int fd = std::atoi(text.c_str() + tag.size());
  std::string content;
  char buffer[4096];
  for (ssize_t got;
       (got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()))) > 0;) {
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return read_back(content);
}

ConfigAnswers& answers() {
  static ConfigAnswers kept = handed_over();
  return kept;
}

// A command line as the kernel has it: the arguments, each ended by a NUL.
std::string command_line_of(const std::string& process) {
  std::ifstream file("/proc/" + process + "/cmdline", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> own_arguments() {
  // The arguments as the kernel has them: Qt's own list has lost those it took for itself.
  const std::string text = command_line_of("self");
  std::vector<std::string> arguments;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

// The engine's helper programs are told their kind by their first argument.
bool is_engine_process(pid_t pid) {
  return command_line_of(std::to_string(pid)).find(std::string("\0--type=", 8)) !=
         std::string::npos;
}

// The new run's engine knows nothing of the old one's processes: ended but never reaped, each
// would stay a zombie for as long as the display runs, one more with every restart. The old
// engine's processes still running (a zygote, stopped or not) are ended first; any other child
// that has ended is reaped as well, since nothing else would.
void end_the_old_engine() {
  std::vector<pid_t> ending;
  for (pid_t child : own_children()) {
    if (is_engine_process(child) && kill(child, SIGKILL) == 0) ending.push_back(child);
  }
  const auto deadline = std::chrono::steady_clock::now() + kEndingBound;
  while (!ending.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(ending, [](pid_t pid) {
      int status = 0;
      const pid_t reaped = waitpid(pid, &status, WNOHANG);
      return reaped == pid || (reaped < 0 && errno == ECHILD);
    });
    if (!ending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int status = 0;
  while (waitpid(-1, &status, WNOHANG) > 0) {
  }
}

// A memory file with the configuration answers, left open across exec; -1 when none could be made.
int answers_for_the_new_run() {
  const int fd = memfd_create("pelto-display-config", 0);
  if (fd < 0) return -1;
  const std::string text = written(answers());
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<size_t>(wrote);
  }
  return fd;
}

}  // namespace

ConfigFiles as_the_first_run_found(ConfigFiles files) {
  // The program folder cannot change: the new run is the same program file.
  files.exists = [exists = files.exists](const std::string& path) {
    const auto known = answers().exists.find(path);
    if (known != answers().exists.end()) return known->second;
    return answers().exists[path] = exists(path);
  };
  files.read = [read = files.read](const std::string& path) -> Result<std::optional<std::string>> {
    const auto known = answers().contents.find(path);
    if (known != answers().contents.end()) return known->second;
    // A failure ends the run with its report: there is nothing to keep.
    Result<std::optional<std::string>> content = read(path);
    if (content) answers().contents[path] = content.value();
    return content;
  };
  return files;
}

Result<Done> restart_in_place() {
  std::vector<std::string> arguments = own_arguments();
  if (arguments.empty()) return Failure{"/proc/self/cmdline: inga argument"};
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  end_the_old_engine();
  // What the engine and the toolkit opened without close-on-exec would otherwise pile up in the
  // new run, and hold the old run's connections open.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  const int answers_fd = answers_for_the_new_run();
  if (answers_fd >= 0)
    setenv(kAnswersVariable, (own_tag() + std::to_string(answers_fd)).c_str(), 1);
  execv("/proc/self/exe", argv.data());
  const int error = errno;
  if (answers_fd >= 0) close(answers_fd);
  unsetenv(kAnswersVariable);
  return Failure{"/proc/self/exe: " + system_error_text(static_cast<std::uint32_t>(error))};
}

}  // namespace pelto
