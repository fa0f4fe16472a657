#include "service/service_status.h"

namespace pelto {

namespace {

// Neither report is a pending state, so the hint only tells the manager how long to be patient.
constexpr std::uint32_t kWaitHintMs = 5000;

// Constant-initialized: ready before any code runs, and safe to set from a signal handler.
constinit std::atomic<bool> stop_flag{false};

}  // namespace

std::atomic<bool>& service_stop_flag() {
  return stop_flag;
}

ServiceStatusReport running_report() {
  return {service_api::kWin32OwnProcess,
          service_api::kRunning,
          service_api::kAcceptStop | service_api::kAcceptShutdown,
          0,
          0,
          0,
          kWaitHintMs};
}

ServiceStatusReport stopped_report() {
  return {service_api::kWin32OwnProcess, service_api::kStopped, 0, 0, 0, 0, kWaitHintMs};
}

ServiceStatusReport log_unavailable_report() {
  ServiceStatusReport report = stopped_report();
  report.win32_exit_code = service_api::kServiceSpecificError;
  report.service_specific_exit_code = kLogUnavailableExitCode;
  return report;
}

std::uint32_t answer_control(std::uint32_t control, std::atomic<bool>& stop) {
  switch (control) {
    case service_api::kControlStop:
    case service_api::kControlShutdown:
      stop.exchange(true, std::memory_order_seq_cst);
      return service_api::kNoError;
    case service_api::kControlInterrogate:
      return service_api::kNoError;
    default:
      return service_api::kCallNotImplemented;
  }
}

}  // namespace pelto
