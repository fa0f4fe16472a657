#include "service/service_manager_notices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelto {
namespace {

// sizeof(sockaddr_un::sun_path) on Linux.
constexpr std::size_t kCapacity = 108;

TEST(NoticeAddress, PathOrAbstractNameThatFitsTheSystemsAddress) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> name;  // the address's bytes; nothing: no address
    std::string failure;              // part of the failure text; "" when there is none
  };
  const std::string longest_path = "/" + std::string(kCapacity - 2, 'p');  // and its NUL
  const std::string longest_abstract = "@" + std::string(kCapacity - 1, 'a');
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, ""},
      {"", std::nullopt, ""},
      {"/run/systemd/notify", "/run/systemd/notify", ""},
      {"@/org/pelto/notify", std::string("\0/org/pelto/notify", 18), ""},
      {longest_path, longest_path, ""},
      {longest_abstract, '\0' + longest_abstract.substr(1), ""},
      {longest_path + "p", std::nullopt, "adressen är 109 byte, högst 108 får plats"},
      {longest_abstract + "a", std::nullopt, "adressen är 109 byte, högst 108 får plats"},
      {"run/notify", std::nullopt, "NOTIFY_SOCKET run/notify: varken en sökväg"},
      {"vsock:2:1234", std::nullopt, "varken en sökväg (/...) eller ett abstrakt namn (@...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const Result<std::optional<NoticeAddress>> address = notice_address(c.value, kCapacity);
    if (!c.failure.empty()) {
      ASSERT_FALSE(address);
      EXPECT_NE(address.error().find(c.failure), std::string::npos) << address.error();
      continue;
    }
    ASSERT_TRUE(address) << address.error();
    ASSERT_EQ(address.value().has_value(), c.name.has_value());
    if (c.name) {
      EXPECT_EQ(address.value()->name, *c.name);
    }
  }
}

// The notices of one run, ready then stopping, with a sender that fails on the notices named.
TEST(ServiceManagerNotices, SendsEachOnceAndReportsOnlyTheFirstFailure) {
  const NoticeAddress socket{"/run/pelto/notify"};
  struct Case {
    const char* what;
    Result<std::optional<NoticeAddress>> address;
    std::vector<std::string> refused;  // notices the sender fails
    std::vector<std::string> sent;     // notices that reached the sender
    std::optional<std::string> ready_report, stopping_report;
  };
  const std::vector<Case> cases = {
      {"both delivered", std::optional(socket), {}, {"READY=1", "STOPPING=1"}, {}, {}},
      {"no manager asked", std::optional<NoticeAddress>(), {}, {}, {}, {}},
      {"an address that cannot be used is told once and nothing is sent",
       Failure{"NOTIFY_SOCKET x: varken"},
       {},
       {},
       "pelto-service: kan inte skicka READY=1 till tjänsthanteraren: NOTIFY_SOCKET x: varken\n",
       {}},
      {"after a failed ready no stopping is tried",
       std::optional(socket),
       {"READY=1"},
       {"READY=1"},
       "pelto-service: kan inte skicka READY=1 till tjänsthanteraren: refused\n",
       {}},
      {"a failed stopping after a delivered ready is told",
       std::optional(socket),
       {"STOPPING=1"},
       {"READY=1", "STOPPING=1"},
       {},
       "pelto-service: kan inte skicka STOPPING=1 till tjänsthanteraren: refused\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> sent;
    ServiceManagerNotices notices(c.address, [&](const NoticeAddress& to, std::string_view notice) {
      EXPECT_EQ(to, socket);
      sent.emplace_back(notice);
      for (const std::string& refused : c.refused) {
        if (refused == notice) return Result<Done>(Failure{"refused"});
      }
      return Result<Done>(Done{});
    });
    EXPECT_EQ(notices.ready(), c.ready_report);
    EXPECT_EQ(notices.stopping(), c.stopping_report);
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
}  // namespace pelto
