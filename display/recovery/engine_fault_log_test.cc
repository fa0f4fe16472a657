#include "display/recovery/engine_fault_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;
using std::chrono::steady_clock;

// What is written of `count` repeats of one line, one each `every`, as the stamps' seconds.
std::vector<std::string> written(RepeatedLineFolding& folding, const std::string& message,
                                 int count, steady_clock::duration every,
                                 steady_clock::time_point& now) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    if (std::optional<std::string> line = folding.fold(message, now, std::to_string(i))) {
      lines.push_back(*line);
    }
    now += every;
  }
  return lines;
}

TEST(RepeatedLineFolding, ALineInARowIsWrittenAtEachDoublingAndOnceAnHour) {
  RepeatedLineFolding folding;
  steady_clock::time_point now{};
  EXPECT_EQ(written(folding, "a", 9, seconds(1), now),
            (std::vector<std::string>{"a", "a (samma rad 2 gånger sedan 0)",
                                      "a (samma rad 4 gånger sedan 0)",
                                      "a (samma rad 8 gånger sedan 0)"}));
  // Every 20 minutes: the ones an hour after the last written, and the 16th, a doubling.
  now += minutes(20);
  EXPECT_EQ(written(folding, "a", 9, minutes(20), now),
            (std::vector<std::string>{"a (samma rad 12 gånger sedan 0)",
                                      "a (samma rad 15 gånger sedan 0)",
                                      "a (samma rad 16 gånger sedan 0)"}));
}

TEST(RepeatedLineFolding, AnotherLineIsWrittenAtOnceAndBeginsItsOwnCount) {
  RepeatedLineFolding folding;
  steady_clock::time_point now{};
  EXPECT_EQ(written(folding, "a", 3, seconds(1), now),
            (std::vector<std::string>{"a", "a (samma rad 2 gånger sedan 0)"}));
  EXPECT_EQ(written(folding, "b", 1, seconds(1), now), (std::vector<std::string>{"b"}));
  EXPECT_EQ(written(folding, "a", 2, seconds(1), now),
            (std::vector<std::string>{"a", "a (samma rad 2 gånger sedan 0)"}));
}

TEST(RepeatedLineFolding, AMonthOfACrashEverySecondIsAFewLinesADay) {
  RepeatedLineFolding folding;
  steady_clock::time_point now{};
  const int day = 24 * 60 * 60;
  const std::size_t lines = written(folding, "a", 30 * day, seconds(1), now).size();
  EXPECT_LE(lines, 30u * 25u);
}

}  // namespace
}  // namespace pelto
