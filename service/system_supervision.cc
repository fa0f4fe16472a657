/*
 * Binds the supervision loop to the real system. The host log is opened first, since the launcher
 * needs it for the children, and a failure there ends the call before anything is started. The
 * loop then gets names turned into launch specs by the resolver, and children from the launcher.
 * Log, clock, launcher and resolver all live on the stack of supervise, so they are valid only
 * while supervise_with runs.
 */
#include "service/system_supervision.h"

#include <thread>

#include "service/child_process.h"
#include "service/self_start.h"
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
  SystemLauncher(const HostLog& log, ChildLifetime lifetime) : log_(log), lifetime_(lifetime) {}
  Result<std::unique_ptr<Child>> start(const LaunchSpec& spec) override {
    return start_child(spec, log_, lifetime_);
  }

 private:
  // Held by reference: the log must outlive the launcher.
  const HostLog& log_;
  const ChildLifetime lifetime_;
};

}  // namespace

Result<Done> supervise(const std::string& entry_name, const StopFlag* stop) {
  Result<HostLog> log = open_host_log(entry_name);
  if (!log) return Failure{log.error()};
  SystemClock clock;
  SystemLauncher launcher(
      log.value(), stop != nullptr ? ChildLifetime::ends_with_host : ChildLifetime::outlives_host);
  // The host's own environment says whether a host of this very entry runs above it.
  const HostAncestry ancestry{environment_variable(kServiceVariable),
                              environment_variable(kHostsVariable)};
  // The ancestry check comes before resolve_entry, so a refused name is never looked up.
  const Resolver resolve = [&](const std::string& name) -> Result<LaunchSpec> {
    if (std::optional<std::string> fault = self_start_fault(name, ancestry)) {
      return Failure{*fault};
    }
    Result<LaunchSpec> spec = resolve_entry(name);
    // Only a resolved spec gets the variable; a failure passes through unchanged.
    if (spec) spec->extra_environment.emplace_back(kHostsVariable, hosts_for_child(name, ancestry));
    return spec;
  };
  supervise_with(entry_name, log.value(), resolve, launcher, clock, stop);
  return Done{};
}

}  // namespace pelto
