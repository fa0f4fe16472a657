#include "display/page/watchdog_script.h"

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

TEST(BuildWatchdogScript, IsTheWatchdogWithTheDelayInMilliseconds) {
  const std::vector<std::string> expected = {
      "(function () {",
      "  // Bara huvuddokumentet. Ett initieringsskript körs i VARJE dokument,",
      "  // alltså även i panelens iframe - och en kampanjsida har förstås",
      "  // varken #receipt eller .customer, så den skulle ladda om sig själv i",
      "  // all evighet och få hela fönstret att blinka.",
      "  if (window.top !== window.self) { return; }",
      "",
      "  // Kassans sida finns på sidadressen. Står dokumentet på en annan adress",
      "  // (skärmens egen tomma startsida, slutet på en omdirigeringsslinga, en",
      "  // annan webbplats) går vi dit i stället för att ladda om det som står här.",
      "  var home = \"http://127.0.0.1:8090/customer\";",
      "  var origin = null;",
      "  try { home = new URL(home).href; origin = new URL(home).origin; } catch (e) {}",
      "  function load() {",
      "    if (location.href === home) { location.reload(); } else { location.replace(home); }",
      "  }",
      "  // Startsidan (det enda data:-dokumentet överst) går genast vidare och",
      "  // väntar sedan på svaret, hur länge det än dröjer.",
      "  if (location.protocol === 'data:') { load(); return; }",
      "",
      "  // En gång per dokument: kommer den nya sidan aldrig fram laddar skärmen",
      "  // själv om, med allt längre väntan. En ny omladdning härifrån skulle",
      "  // bara avbryta ett svar som kanske är på väg.",
      "  var timer = setTimeout(load, 3000);",
      "",
      "  function seen() {",
      "    // Kassans egen sida har dessa; WebView2:s felsida har dem aldrig. De",
      "    // gäller bara på sidadressens ursprung: en ram som skickar hela fönstret",
      "    // till en egen sida med #receipt har inte gjort den till kassans.",
      "    if (location.origin === origin &&",
      "        (document.getElementById('receipt') || document.querySelector('.customer'))) {",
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
  const std::string script = build_watchdog_script(3, "http://127.0.0.1:8090/customer");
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
    EXPECT_EQ(lines(build_watchdog_script(c.seconds, "http://k/"))[23],
              std::string("  var timer = setTimeout(load, ") + c.delay + ");")
        << c.seconds;
  }
}

TEST(BuildWatchdogScript, PutsThePageAddressInAsOneStringLiteral) {
  struct Case {
    std::string address;
    const char* literal;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8090/customer?scale=1.5&panel=ad",
       R"("http://127.0.0.1:8090/customer?scale=1.5&panel=ad")"},
      // Neither a quote nor a backslash nor a line break ends the literal or the script's line.
      {"http://k/a'b\"c\\d\ne", R"("http://k/a'b\"c\\d\ne")"},
      {"http://k/\xff", "\"http://k/\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(build_watchdog_script(3, c.address))[10],
              std::string("  var home = ") + c.literal + ";")
        << c.address;
  }
}

}  // namespace
}  // namespace pelto
