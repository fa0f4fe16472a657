/*
 * Binds the supervision loop to the steady clock, real child processes and services.json, once the
 * host log is open; a log that fails to open is handed back to the caller.
 */
#include "service/supervise.h"

#include <thread>

#include "service/child_process.h"
#include "service/service_table.h"

namespace pelto {

namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

class SystemLauncher final : public Launcher {
 public:
  explicit SystemLauncher(const HostLog& log) : log_(log) {}
  Result<std::unique_ptr<Child>> start(const LaunchSpec& spec) override {
    return start_child(spec, log_);
  }

 private:
  // Only a reference, so the log must outlive the launcher; supervise declares the log first for
  // that reason.
  const HostLog& log_;
};

}  // namespace

Result<Done> supervise(const std::string& entry_name, const StopFlag& stop) {
  Result<HostLog> log = open_host_log(entry_name);
  if (!log) return Failure{log.error()};
  SystemClock clock;
  SystemLauncher launcher(log.value());
  supervise_with(entry_name, log.value(), resolve_entry, launcher, clock, stop.get());
  return Done{};
}

}  // namespace pelto
