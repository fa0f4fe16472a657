/*
 * Checks when an entry is refused because it would run under itself, and which list of hosts its
 * child gets. The table tells only refused from allowed; two exact texts then cover the two ways
 * to be refused, by the direct host and by one further up. The ancestries are passed in as values,
 * so the real environment plays no part.
 */
#include "service/self_start.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(SelfStartFault, OnlyAHostUnderAHostOfTheSameEntryRefuses) {
  struct Case {
    const char* label;
    HostAncestry ancestry;
    bool refused;
  };
  // Each ancestry is {service, hosts}: {"b", "kassa/b"} is a host run by b, which itself runs
  // under kassa.
  const std::vector<Case> cases = {
      {"started by no host", {}, false},
      {"started by the host of another entry", {"skrivare", "skrivare"}, false},
      {"under hosts of other entries", {"b", "a/b"}, false},
      {"empty variables", {"", ""}, false},
      {"a name differing in letter case", {"Kassa", "Kassa"}, false},
      {"a longer name holding it", {"kassa2", "xkassa/kassa2"}, false},
      {"started by the host of the same entry", {"kassa", "kassa"}, true},
      {"by a host that sets only PELTO_SERVICE", {"kassa", std::nullopt}, true},
      {"the same entry further up", {"b", "kassa/b"}, true},
      {"the same entry in the middle", {"c", "a/kassa/c"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(self_start_fault("kassa", c.ancestry).has_value(), c.refused) << c.label;
  }
  // Both variables name kassa here; the service is checked first, so the text cites PELTO_SERVICE.
  EXPECT_EQ(self_start_fault("kassa", {"kassa", "kassa"}).value(),
            "kassa: the entry starts itself: this host runs as the program of a host of kassa "
            "(PELTO_SERVICE=kassa), and its own program would be one more host, without end");
  EXPECT_EQ(self_start_fault("kassa", {"b", "kassa/b"}).value(),
            "kassa: the entry starts itself: this host runs under a host of kassa "
            "(PELTO_SERVICE_HOSTS=kassa/b), and its own program would be one more host, without "
            "end");
}

TEST(HostsForChild, TheHostsAboveThenThisOne) {
  EXPECT_EQ(hosts_for_child("kassa", {}), "kassa");
  // Empty variables must not leave a leading slash, as in "/kassa".
  EXPECT_EQ(hosts_for_child("kassa", {"", ""}), "kassa");
  // The list already ends with the direct host, so the service is not added again: "a/b", not
  // "a/a/b".
  EXPECT_EQ(hosts_for_child("b", {"a", "a"}), "a/b");
  EXPECT_EQ(hosts_for_child("c", {"b", "a/b"}), "a/b/c");
  // Started by a host that sets only PELTO_SERVICE.
  EXPECT_EQ(hosts_for_child("b", {"a", std::nullopt}), "a/b");
}

}  // namespace
}  // namespace pelto
