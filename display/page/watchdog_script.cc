#include "display/page/watchdog_script.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pelto {

namespace {

// The delay goes in front of "000" as text, so that no value can overflow on the way to
// milliseconds. The page address is in the script: a document elsewhere (the start document, the
// end of a redirect loop, a page of another origin) is sent there, since reloading it would never
// bring the till's page, and a marker counts only at the page address's origin. The script reloads
// once per document: a reload that never replaces the document (an answer whose headers never
// end, a 204, a page that stops it) is the display's own to repeat, from outside the page, where
// it can tell an answer still on its way from one that never comes. A second reload from here
// would cancel the first one's answer, and a till server that needs longer than the delay would
// never be shown.
constexpr std::string_view kTemplate =
    "(function () {\n"
    "  // Bara huvuddokumentet. Ett initieringsskript körs i VARJE dokument,\n"
    "  // alltså även i panelens iframe - och en kampanjsida har förstås\n"
    "  // varken #receipt eller .customer, så den skulle ladda om sig själv i\n"
    "  // all evighet och få hela fönstret att blinka.\n"
    "  if (window.top !== window.self) { return; }\n"
    "\n"
    "  // Kassans sida finns på sidadressen. Står dokumentet på en annan adress\n"
    "  // (skärmens egen tomma startsida, slutet på en omdirigeringsslinga, en\n"
    "  // annan webbplats) går vi dit i stället för att ladda om det som står här.\n"
    "  var home = {address};\n"
    "  var origin = null;\n"
    "  try { home = new URL(home).href; origin = new URL(home).origin; } catch (e) {}\n"
    "  function load() {\n"
    "    if (location.href === home) { location.reload(); } else { location.replace(home); }\n"
    "  }\n"
    "  // Startsidan (det enda data:-dokumentet överst) går genast vidare och\n"
    "  // väntar sedan på svaret, hur länge det än dröjer.\n"
    "  if (location.protocol === 'data:') { load(); return; }\n"
    "\n"
    "  // En gång per dokument: kommer den nya sidan aldrig fram laddar skärmen\n"
    "  // själv om, med allt längre väntan. En ny omladdning härifrån skulle\n"
    "  // bara avbryta ett svar som kanske är på väg.\n"
    "  var timer = setTimeout(load, {}000);\n"
    "\n"
    "  function seen() {\n"
    "    // Kassans egen sida har dessa; WebView2:s felsida har dem aldrig. De\n"
    "    // gäller bara på sidadressens ursprung: en ram som skickar hela fönstret\n"
    "    // till en egen sida med #receipt har inte gjort den till kassans.\n"
    "    if (location.origin === origin &&\n"
    "        (document.getElementById('receipt') || document.querySelector('.customer'))) {\n"
    "      clearTimeout(timer);\n"
    "      return true;\n"
    "    }\n"
    "    return false;\n"
    "  }\n"
    "\n"
    "  if (!seen()) {\n"
    "    // Sidan kan vara halvbyggd när skriptet kör. Kolla igen när den är\n"
    "    // klar, och en sista gång när allt laddat - en långsam skärm ska\n"
    "    // inte råka ut för en omladdning bara för att den var sen.\n"
    "    document.addEventListener('DOMContentLoaded', seen, false);\n"
    "    window.addEventListener('load', seen, false);\n"
    "  }\n"
    "})();";

}  // namespace

std::string build_watchdog_script(std::uint64_t retry_seconds, const std::string& page_address) {
  const std::uint64_t seconds =
      retry_seconds == 0 ? 1 : std::min(retry_seconds, kLongestRetrySeconds);
  // A JSON string is a script string literal; bytes that are no UTF-8 become U+FFFD rather than
  // ending the script's text early.
  const std::string address =
      nlohmann::json(page_address).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string script(kTemplate);
  script.replace(script.find("{}000"), 2, std::to_string(seconds));
  script.replace(script.find("{address}"), std::string_view("{address}").size(), address);
  return script;
}

}  // namespace pelto
