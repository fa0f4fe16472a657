#include "service/self_start.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(SelfStartFault, OnlyAHostStartedForTheSameEntryRefuses) {
  struct Case {
    const char* label;
    std::string entry_name;
    std::optional<std::string> started_for;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"started by no host", "kassa", std::nullopt, false},
      {"started by the host of another entry", "kassa", "skrivare", false},
      {"an empty variable", "kassa", "", false},
      {"a name differing in letter case", "kassa", "Kassa", false},
      {"a name with a trailing blank", "kassa", "kassa ", false},
      {"started by the host of the same entry", "kassa", "kassa", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(self_start_fault(c.entry_name, c.started_for).has_value(), c.refused) << c.label;
  }
  EXPECT_EQ(self_start_fault("kassa", "kassa").value(),
            "kassa: the entry starts itself: this host runs as the program of a host of kassa "
            "(PELTO_SERVICE=kassa), and its own program would be one more host, without end");
}

}  // namespace
}  // namespace pelto
