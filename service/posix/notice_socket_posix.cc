#include "service/posix/notice_socket_posix.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "common/system.h"

namespace pelto {

namespace {

Failure last_error() {
  return Failure{system_error_text(static_cast<std::uint32_t>(errno))};
}

}  // namespace

Result<Done> send_notice(const NoticeAddress& address, std::string_view notice) {
  sockaddr_un target{};
  target.sun_family = AF_UNIX;
  std::memcpy(target.sun_path, address.name.data(), address.name.size());
  // An abstract name is exactly its bytes, so the length must end with them; a path ends at its
  // NUL, which the zeroed address holds.
  const socklen_t length = static_cast<socklen_t>(
      offsetof(sockaddr_un, sun_path) + address.name.size() + (address.abstract() ? 0 : 1));
  const int socket_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return last_error();
  // The manager learns the sender's process from the credentials the kernel attaches to each
  // datagram for a receiver that asked for them: nothing to add here.
  ssize_t sent;
  do {
    sent = sendto(socket_fd, notice.data(), notice.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&target), length);
  } while (sent < 0 && errno == EINTR);
  const Result<Done> outcome = sent < 0 ? Result<Done>(last_error()) : Result<Done>(Done{});
  close(socket_fd);
  return outcome;
}

}  // namespace pelto
