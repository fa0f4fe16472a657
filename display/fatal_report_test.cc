#include "display/fatal_report.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

TEST(FatalReport, TextsOfTheLogAndTheBox) {
  const std::string message = "kunde inte skapa webbvyn: x\n\nPå Windows krävs";
  EXPECT_EQ(fatal_report_line(message), "pelto display: " + message + "\n");
  const std::string log =
      display_log_path("C:\\Users\\k\\AppData\\Local\\PELTO", PathStyle::windows);
  EXPECT_EQ(log, "C:\\Users\\k\\AppData\\Local\\PELTO\\pelto-display.log");
  EXPECT_EQ(
      fatal_box_text("--config kräver en sökväg", log),
      "--config kräver en sökväg\n\nLogg: C:\\Users\\k\\AppData\\Local\\PELTO\\pelto-display.log");
}

}  // namespace
}  // namespace pelto
