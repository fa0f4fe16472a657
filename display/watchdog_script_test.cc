#include "display/watchdog_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

namespace pelto {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    result.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return result;
    start = end + 1;
  }
}

TEST(BuildWatchdogScript, IsTheTwentySixLinesWithTheDelayInMilliseconds) {
  const std::vector<std::string> expected = {
      "(function () {",
      "  // Bara huvuddokumentet. Ett initieringsskript körs i VARJE dokument,",
      "  // alltså även i panelens iframe - och en kampanjsida har förstås",
      "  // varken #receipt eller .customer, så den skulle ladda om sig själv i",
      "  // all evighet och få hela fönstret att blinka.",
      "  if (window.top !== window.self) { return; }",
      "",
      "  var timer = setTimeout(function () { location.reload(); }, 3000);",
      "",
      "  function seen() {",
      "    // Kassans egen sida har dessa; WebView2:s felsida har dem aldrig.",
      "    if (document.getElementById('receipt') || document.querySelector('.customer')) {",
      "      clearTimeout(timer);",
      "      return true;",
      "    }",
      "    return false;",
      "  }",
      "",
      "  if (!seen()) {",
      "    // Sidan kan vara halvbyggd när skriptet kör. Kolla igen när den är",
      "    // klar, och en sista gång när allt laddat - en långsam skärm ska",
      "    // inte råka ut för en omladdning bara för att den var sen.",
      "    document.addEventListener('DOMContentLoaded', seen, false);",
      "    window.addEventListener('load', seen, false);",
      "  }",
      "})();",
  };
  const std::string script = build_watchdog_script(3);
  EXPECT_EQ(lines(script), expected);
  EXPECT_NE(script.back(), '\n');
}

TEST(BuildWatchdogScript, WritesTheDelayAsTextBeforeThreeZeros) {
  struct Case {
    std::uint64_t seconds;
    const char* delay;
  };
  const Case cases[] = {
      {0, "1000"},
      {1, "1000"},
      {10, "10000"},
      {25, "25000"},
      // The longest delay a browser timer holds without wrapping is 2147483647 ms: whole
      // seconds stop below it, and every longer value is held there.
      {2147483, "2147483000"},
      {2147484, "2147483000"},
      {4294968, "2147483000"},
      {std::numeric_limits<std::uint64_t>::max(), "2147483000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(build_watchdog_script(c.seconds))[7],
              std::string("  var timer = setTimeout(function () { location.reload(); }, ") +
                  c.delay + ");")
        << c.seconds;
  }
}

}  // namespace
}  // namespace pelto
