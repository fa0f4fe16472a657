#include "common/time_stamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/local_time_for_tests.h"

namespace pelto {
namespace {

// The fields as the system gave them, every one at its full width, so that the lines of a log
// sort by their stamps as text.
TEST(TimeStamp, WritesTheLocalTimeAsGivenWithEveryFieldAtItsWidth) {
  struct Case {
    std::tm time;
    std::string stamp;
  };
  const std::vector<Case> cases = {
      {local_time(2026, 12, 20, 17, 50, 1), "2026-12-20 17:50:01"},
      {local_time(2027, 1, 2, 3, 4, 5), "2027-01-02 03:04:05"},
      {local_time(2028, 2, 29, 12, 0, 0), "2028-02-29 12:00:00"},  // a leap day
      {local_time(2026, 12, 31, 23, 59, 59), "2026-12-31 23:59:59"},
      {local_time(2027, 1, 1, 0, 0, 0), "2027-01-01 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_stamp(c.time), c.stamp);
}

}  // namespace
}  // namespace pelto
