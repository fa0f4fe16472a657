#include "display/qt/zygote_watch_qt.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pelto {

namespace {

// PF_EXITING in the flags of /proc/PID/stat: the process is on its way out. The first process of
// a PID namespace stays so while the kernel ends the rest of its namespace (the renderer among
// them), before it is a zombie.
constexpr unsigned long kExiting = 0x4;

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<pid_t> pids_in(const std::string& text) {
  std::vector<pid_t> pids;
  std::istringstream words(text);
  for (long pid; words >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// A zygote is single-threaded (it must be, to fork), so its one thread's list is all of them.
std::vector<pid_t> children_of(pid_t pid) {
  const std::string id = std::to_string(pid);
  return pids_in(read_text("/proc/" + id + "/task/" + id + "/children"));
}

bool is_zygote(pid_t pid) {
  const std::string arguments = read_text("/proc/" + std::to_string(pid) + "/cmdline");
  for (size_t start = 0; start < arguments.size();) {
    const size_t end = arguments.find('\0', start);
    if (arguments.compare(start, end - start, "--type=zygote") == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// The sandbox runs its zygote as the first process of a PID namespace of its own, and the zygote
// that forks the renderers below it.
bool begins_pid_namespace(pid_t pid) {
  std::istringstream lines(read_text("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("NSpid:", 0) != 0) continue;
    const std::vector<pid_t> ids = pids_in(line.substr(6));
    return ids.size() > 1 && ids.back() == 1;
  }
  return false;
}

// The engine's helper program, as the kernel names a process (15 characters of its file name).
constexpr char kEngineProgram[] = "QtWebEngineProc";

struct ProcessState {
  std::string name;
  bool running = false;  // neither gone nor ending
  bool stopped = false;
  unsigned long long start_time = 0;  // tells a pid taken again by another process
};

ProcessState state_of(pid_t pid) {
  const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream fields(text.substr(name_end + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value && values.size() < 20;) values.push_back(value);
  if (values.size() < 20) return {};
  ProcessState state;
  const size_t name_start = text.find('(');
  if (name_start < name_end) state.name = text.substr(name_start + 1, name_end - name_start - 1);
  const char letter = values[0][0];
  const unsigned long flags = std::strtoul(values[6].c_str(), nullptr, 10);
  state.running = letter != 'Z' && letter != 'X' && (flags & kExiting) == 0;
  state.stopped = letter == 'T';  // by a signal; a debugger's stop ('t') is the technician's
  state.start_time = std::strtoull(values[19].c_str(), nullptr, 10);
  return state;
}

// How a child of ours ended, reaping it; empty while it has not quite.
std::string reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return "";
  if (WIFSIGNALED(status)) return ", signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return ", exit code " + std::to_string(WEXITSTATUS(status));
  return "";
}

// Each thread lists the children it forked itself, where the kernel keeps such lists.
std::optional<std::vector<pid_t>> children_from_thread_lists() {
  const std::string own_list = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (access(own_list.c_str(), R_OK) != 0) return std::nullopt;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return std::nullopt;
  std::vector<pid_t> children;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string list = std::string("/proc/self/task/") + task->d_name + "/children";
    for (pid_t child : pids_in(read_text(list))) children.push_back(child);
  }
  closedir(tasks);
  return children;
}

// Else every process's parent, from its stat line.
std::vector<pid_t> children_from_parent_fields() {
  std::vector<pid_t> children;
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return children;
  const std::string self = std::to_string(getpid());
  while (const dirent* process = readdir(processes)) {
    if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
    const std::string text = read_text(std::string("/proc/") + process->d_name + "/stat");
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(text.substr(name_end + 1));
    std::string state, parent;
    if (fields >> state >> parent && parent == self) {
      children.push_back(static_cast<pid_t>(std::atol(process->d_name)));
    }
  }
  closedir(processes);
  return children;
}

}  // namespace

std::vector<pid_t> own_children() {
  if (std::optional<std::vector<pid_t>> listed = children_from_thread_lists()) return *listed;
  return children_from_parent_fields();
}

ZygoteWatch::ZygoteWatch(std::chrono::seconds stopped_limit)
    : stopped_limit_(stopped_limit), thread_([this] { run(); }) {
  // Named, for whoever looks at the display's threads (top -H, /proc/PID/task).
  pthread_setname_np(thread_.native_handle(), "pelto-zygotes");
}

ZygoteWatch::~ZygoteWatch() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::optional<std::string> ZygoteWatch::lost() {
  const std::lock_guard<std::mutex> lock(mutex_);
  look();
  return lost_;
}

void ZygoteWatch::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    look();
    wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
  }
}

bool ZygoteWatch::learn(pid_t pid, bool child) {
  for (const Zygote& zygote : known_) {
    if (zygote.pid == pid) return true;
  }
  const ProcessState state = state_of(pid);
  // One that ended before it was first looked at has no command line any more; the engine's
  // program name tells it then, since the display's only children are the engine's zygotes.
  const bool ended_zygote = child && !state.running && state.name == kEngineProgram;
  if (!ended_zygote && (!state.running || !is_zygote(pid))) return false;
  known_.push_back(Zygote{pid, child, state.start_time, std::nullopt});
  return true;
}

void ZygoteWatch::look() {
  // The engine starts its zygotes with its first page, the sandbox's inner one a moment later;
  // once they are all known, only they are looked at.
  if (!lost_ && !all_known_) {
    for (pid_t child : own_children()) learn(child, true);
    std::vector<pid_t> namespaces;
    size_t children = 0;
    for (const Zygote& zygote : known_) {
      if (!zygote.child) continue;
      ++children;
      if (begins_pid_namespace(zygote.pid)) namespaces.push_back(zygote.pid);
    }
    bool inner_missing = false;
    for (pid_t first : namespaces) {
      bool found = false;
      for (pid_t inner : children_of(first)) found = learn(inner, false) || found;
      inner_missing = inner_missing || !found;
    }
    // Qt WebEngine 6.4 starts one (the display turns the unsandboxed one off), and the sandbox's
    // inner one.
    all_known_ = children >= 1 && !inner_missing;
  }
  const auto now = std::chrono::steady_clock::now();
  // Every one, also once one is lost: which of them the engine waits for is not known here.
  for (Zygote& zygote : known_) {
    const ProcessState state = state_of(zygote.pid);
    const std::string name = "pid " + std::to_string(zygote.pid);
    if (!state.running || state.start_time != zygote.start_time) {
      if (!lost_) lost_ = name + " avslutades" + (zygote.child ? reap(zygote.pid) : "");
      continue;
    }
    if (!state.stopped) {
      zygote.stopped_since.reset();
      continue;
    }
    if (!zygote.stopped_since) zygote.stopped_since = now;
    if (now - *zygote.stopped_since < stopped_limit_) continue;
    // Its end closes its socket, and the engine's wait for an answer ends with it.
    kill(zygote.pid, SIGKILL);
    if (!lost_) {
      lost_ = name + " stod stoppad i " + std::to_string(stopped_limit_.count()) +
              " s och avslutades av skärmen";
    }
  }
}

}  // namespace pelto
