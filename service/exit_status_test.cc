/*
 * Compares the complete texts for exit codes and signals, with and without a core dump.
 */
#include "service/exit_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pelto {
namespace {

TEST(ExitCodeText, DecimalUntilTheTopBitMarksACrashStatus) {
  struct Case {
    std::uint32_t code;
    std::string text;
  };
  // 0x7FFFFFFF and 0x80000000 are neighbours on either side of the change to hexadecimal. The
  // largest code shows that the value is handled as unsigned and never printed as -1.
  const std::vector<Case> cases = {
      {0, "exit code: 0"},
      {3, "exit code: 3"},
      {0x7FFFFFFF, "exit code: 2147483647"},
      {0x80000000, "exit code: 0x80000000"},
      {0xC0000005, "exit code: 0xc0000005"},
      {0xC000013A, "exit code: 0xc000013a"},
      {0xFFFFFFFF, "exit code: 0xffffffff"},
  };
  for (const Case& c : cases) EXPECT_EQ(exit_code_text(c.code), c.text) << c.code;
}

TEST(SignalText, NamesTheSignalAndACoreDump) {
  EXPECT_EQ(signal_text(9, "SIGKILL", false), "signal: 9 (SIGKILL)");
  EXPECT_EQ(signal_text(11, "SIGSEGV", true), "signal: 11 (SIGSEGV) (core dumped)");
}

}  // namespace
}  // namespace pelto
