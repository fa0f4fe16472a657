#include "service/host_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <vector>

#include "common/local_time_for_tests.h"

namespace pelto {
namespace {

TEST(FormatLogLine, ZeroPaddedStampAndOneLineFeed) {
  EXPECT_EQ(format_log_line(local_time(2025, 3, 1, 7, 5, 9), "startar om om 1 s"),
            "[pelto-service 2025-03-01 07:05:09] startar om om 1 s\n");
  EXPECT_EQ(format_log_line(local_time(1999, 12, 31, 23, 59, 59), "kan inte följa programmet: x"),
            "[pelto-service 1999-12-31 23:59:59] kan inte följa programmet: x\n");
  EXPECT_EQ(format_log_line(local_time(2025, 1, 2, 0, 0, 0), ""),
            "[pelto-service 2025-01-02 00:00:00] \n");
}

TEST(NeedsRotation, OnlyStrictlyLargerThanTenMebibytes) {
  EXPECT_FALSE(needs_rotation(0));
  EXPECT_FALSE(needs_rotation(10485760));
  EXPECT_TRUE(needs_rotation(10485761));
  EXPECT_TRUE(needs_rotation(std::uint64_t{1} << 40));
}

TEST(LogPaths, OneFileAndOneOldGenerationPerEntryInTheLogsFolder) {
#ifdef _WIN32
  const LogPaths paths = log_paths("C:\\ProgramData\\PELTO", "kassa");
  EXPECT_EQ(paths.folder, "C:\\ProgramData\\PELTO\\logs");
  EXPECT_EQ(paths.file, "C:\\ProgramData\\PELTO\\logs\\kassa.log");
  EXPECT_EQ(paths.previous, "C:\\ProgramData\\PELTO\\logs\\kassa.log.old");
#else
  const LogPaths paths = log_paths("/var/lib/PELTO", "kassa");
  EXPECT_EQ(paths.folder, "/var/lib/PELTO/logs");
  EXPECT_EQ(paths.file, "/var/lib/PELTO/logs/kassa.log");
  EXPECT_EQ(paths.previous, "/var/lib/PELTO/logs/kassa.log.old");
#endif
}

TEST(LogText, AHostLineStartsOnALineOfItsOwn) {
  const std::tm time = local_time(2025, 3, 1, 7, 5, 9);
  const std::string line = "[pelto-service 2025-03-01 07:05:09] avslutades: exit code: 0\n";
  struct Case {
    std::optional<char> last_byte;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::nullopt, line},  // an empty log, or one whose end cannot be read
      {'\n', line},         {'x', "\n" + line}, {'\r', "\n" + line}, {'\0', "\n" + line},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_text(c.last_byte, time, "avslutades: exit code: 0"), c.text);
  }
}

TEST(CheckedLogPaths, AnEntryNameThatLeavesTheLogsFolderIsRefusedNamingTheFile) {
#ifdef _WIN32
  const std::string data = "C:\\ProgramData\\PELTO";
  const std::string logs = data + "\\logs\\";
#else
  const std::string data = "/var/lib/PELTO";
  const std::string logs = data + "/logs/";
#endif
  EXPECT_EQ(checked_log_paths(data, "kassa").value().file, logs + "kassa.log");
  Result<LogPaths> refused = checked_log_paths(data, "../../../x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), logs +
                                 "../../../x.log: the entry name holds a path separator, which "
                                 "would place the log outside the logs folder");
  EXPECT_FALSE(checked_log_paths(data, ".."));
}

}  // namespace
}  // namespace pelto
