#include "service/service_manager_notices.h"

#include <utility>

namespace pelto {

Result<std::optional<NoticeAddress>> notice_address(const std::optional<std::string>& value,
                                                    std::size_t capacity) {
  if (!value || value->empty()) return std::optional<NoticeAddress>();
  NoticeAddress address;
  if (value->front() == '@') {
    address.name = '\0' + value->substr(1);
  } else if (value->front() == '/') {
    address.name = *value;
  } else {
    // A relative path would depend on the working folder; other kinds of socket are not ours.
    return Failure{std::string(kNotifySocketVariable) + " " + *value +
                   ": varken en sökväg (/...) eller ett abstrakt namn (@...)"};
  }
  const std::size_t size = address.name.size() + (address.abstract() ? 0 : 1);
  if (size > capacity) {
    return Failure{std::string(kNotifySocketVariable) + " " + *value + ": adressen är " +
                   std::to_string(size) + " byte, högst " + std::to_string(capacity) +
                   " får plats"};
  }
  return std::optional<NoticeAddress>(std::move(address));
}

ServiceManagerNotices::ServiceManagerNotices(Result<std::optional<NoticeAddress>> address,
                                             NoticeSender send)
    : address_(std::move(address)), send_(std::move(send)) {}

std::optional<std::string> ServiceManagerNotices::notify(std::string_view notice) {
  if (failed_) return std::nullopt;
  if (address_ && !address_.value()) return std::nullopt;
  const Result<Done> sent =
      address_ ? send_(*address_.value(), notice) : Result<Done>(Failure{address_.error()});
  if (sent) return std::nullopt;
  failed_ = true;
  return notice_failure_text(notice, sent.error());
}

std::string notice_failure_text(std::string_view notice, const std::string& reason) {
  return "pelto-service: kan inte skicka " + std::string(notice) +
         " till tjänsthanteraren: " + reason + "\n";
}

}  // namespace pelto
