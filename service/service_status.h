// What the host tells the Windows service control manager and how it answers its controls, as
// plain values, so that they can be checked without a service control manager.
#pragma once

#include <atomic>
#include <cstdint>

namespace pelto {

// The service API's values, spelled out here so that this file needs no system header (the
// Windows half checks them against the system's own).
namespace service_api {
inline constexpr std::uint32_t kWin32OwnProcess = 0x10;
inline constexpr std::uint32_t kStopped = 1;
inline constexpr std::uint32_t kRunning = 4;
inline constexpr std::uint32_t kAcceptStop = 0x1;
inline constexpr std::uint32_t kAcceptShutdown = 0x4;
inline constexpr std::uint32_t kControlStop = 1;
inline constexpr std::uint32_t kControlInterrogate = 4;
inline constexpr std::uint32_t kControlShutdown = 5;
inline constexpr std::uint32_t kNoError = 0;
inline constexpr std::uint32_t kCallNotImplemented = 120;
inline constexpr std::uint32_t kServiceSpecificError = 1066;
}  // namespace service_api

// The fields of a service status report, in the order of the system's record.
struct ServiceStatusReport {
  std::uint32_t service_type;
  std::uint32_t current_state;
  std::uint32_t controls_accepted;
  std::uint32_t win32_exit_code;
  std::uint32_t service_specific_exit_code;
  std::uint32_t check_point;
  std::uint32_t wait_hint;

  bool operator==(const ServiceStatusReport&) const = default;
};

// The exit code of a service that ended because its host log cannot be opened: the code that
// console mode ends with in the same case.
inline constexpr std::uint32_t kLogUnavailableExitCode = 101;

// Reported once the control handler is registered, before the log is opened.
ServiceStatusReport running_report();
// Reported after the supervision has seen the stop.
ServiceStatusReport stopped_report();
// Reported instead when the supervision could not start because the host log cannot be opened.
ServiceStatusReport log_unavailable_report();

// The stop flag of the process, false until a stop request. A host process runs one service,
// so one flag serves it; it lives as long as the process, since the system may call a handler
// (the control handler, a signal handler) until the very end.
std::atomic<bool>& service_stop_flag();

// The control handler's work: stop and shutdown set the stop flag, interrogate is answered, every
// other control is refused. Returns the answer for the service control manager; never waits.
std::uint32_t answer_control(std::uint32_t control, std::atomic<bool>& stop);

}  // namespace pelto
