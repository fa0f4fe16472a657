// What the host tells a Linux service manager that asked for it by setting NOTIFY_SOCKET: that it
// is ready (a stop request can reach it) and that it is stopping. The manager's protocol is one
// datagram per notice to the socket the variable names; the socket itself is the platform's.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace pelto {

inline constexpr const char* kNotifySocketVariable = "NOTIFY_SOCKET";
inline constexpr std::string_view kReadyNotice = "READY=1";
inline constexpr std::string_view kStoppingNotice = "STOPPING=1";

// A socket address of the local domain, as the bytes of the system's address name it. A name in
// Linux's abstract namespace starts with a NUL byte (the variable's '@') and is exactly these
// bytes; a path is a file name and takes a terminating NUL after them.
struct NoticeAddress {
  std::string name;

  bool abstract() const { return !name.empty() && name.front() == '\0'; }
  bool operator==(const NoticeAddress&) const = default;
};

// The address in the variable's value: nothing when it is unset or empty (no manager asked for
// notices); a failure when it is neither a path that starts with '/' nor an abstract name that
// starts with '@', or when it does not fit the `capacity` bytes of the system's address.
Result<std::optional<NoticeAddress>> notice_address(const std::optional<std::string>& value,
                                                    std::size_t capacity);

// Sends one notice as one datagram; the failure is the system's text.
using NoticeSender =
    std::function<Result<Done>(const NoticeAddress& address, std::string_view notice)>;

// The notices of one host run. A manager that cannot be told is no reason to stop supervising:
// the host goes on, and the first failure becomes one report. No notice is tried after it, since
// the next would fail the same way and say the same thing again.
class ServiceManagerNotices {
 public:
  ServiceManagerNotices(Result<std::optional<NoticeAddress>> address, NoticeSender send);

  // Each returns the report for standard error when this notice failed and is the first to.
  [[nodiscard]] std::optional<std::string> ready() { return notify(kReadyNotice); }
  [[nodiscard]] std::optional<std::string> stopping() { return notify(kStoppingNotice); }

 private:
  std::optional<std::string> notify(std::string_view notice);

  Result<std::optional<NoticeAddress>> address_;
  NoticeSender send_;
  bool failed_ = false;
};

// "pelto-service: kan inte skicka {notice} till tjänsthanteraren: {reason}" and a line end.
std::string notice_failure_text(std::string_view notice, const std::string& reason);

}  // namespace pelto
