// The service manager's notices as datagrams of the local domain.
#pragma once

#include <sys/un.h>

#include <cstddef>
#include <string_view>

#include "common/result.h"
#include "service/service_manager_notices.h"

namespace pelto {

inline constexpr std::size_t kNoticeAddressCapacity = sizeof(sockaddr_un{}.sun_path);

// Sends the notice as one datagram to the address from a socket of its own, without waiting: a
// manager that does not read its socket must not hold the host up.
Result<Done> send_notice(const NoticeAddress& address, std::string_view notice);

}  // namespace pelto
