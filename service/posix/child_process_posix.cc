#include "service/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/system.h"
#include "service/child_environment.h"
#include "service/exit_status.h"

extern char** environ;

namespace pelto {

namespace {

class PosixChild final : public Child {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}

  ChildState poll() override {
    int status = 0;
    pid_t done;
    do {
      done = waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
      return {ChildState::Kind::unknown, system_error_text(static_cast<std::uint32_t>(errno))};
    }
    if (done == 0) return {ChildState::Kind::running, {}};
    return {ChildState::Kind::ended, status_text(status)};
  }

  // The child leads a session and process group of its own: a stop ends the whole group, so
  // that a program started through a wrapper (a shell, a launcher) goes with it.
  void terminate_and_wait() override {
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  std::int64_t pid() const override { return pid_; }

 private:
  static std::string status_text(int status) {
    if (WIFSIGNALED(status)) {
      int number = WTERMSIG(status);
      const char* name = sigabbrev_np(number);
      return signal_text(number, name ? std::string("SIG") + name : "?", WCOREDUMP(status));
    }
    return exit_code_text(static_cast<std::uint32_t>(WEXITSTATUS(status)));
  }

  pid_t pid_;
};

std::vector<std::string> host_environment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  result.reserve(texts.size() + 1);
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

// The lifetime needs nothing here: a service runs under systemd, whose unit's control group
// holds the host and every program it started, wherever their sessions are. When the host dies
// the unit stops, and with KillMode=mixed what is left of the group gets SIGKILL; console mode
// has no such group, so its program goes on running.
Result<std::unique_ptr<Child>> start_child(const LaunchSpec& spec, const HostLog& log,
                                           ChildLifetime) {
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, log.native(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, log.native(), 2);
  // Nothing else the host holds, or inherited from its own parent, reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  posix_spawn_file_actions_addchdir_np(&setup.actions, spec.working_folder.c_str());
  // A session of its own: Ctrl+C or a closed terminal ends the host, never the child. Signal
  // dispositions and mask start from the defaults whatever the host has set for itself.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argument_texts = child_arguments(spec);
  std::vector<std::string> environment_texts =
      child_environment(host_environment(), spec.extra_environment, EnvironmentStyle::posix);
  std::vector<char*> argv = pointers(argument_texts);
  std::vector<char*> envp = pointers(environment_texts);

  pid_t pid = 0;
  int error = posix_spawnp(&pid, spec.program.c_str(), &setup.actions, &setup.attributes,
                           argv.data(), envp.data());
  if (error != 0) {
    return Failure{spec.program + ": " + system_error_text(static_cast<std::uint32_t>(error))};
  }
  return std::unique_ptr<Child>(std::make_unique<PosixChild>(pid));
}

}  // namespace pelto
