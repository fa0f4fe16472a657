#include "display/watchdog_script.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pelto {

namespace {

// The delay goes in front of "000" as text, so that no value can overflow on the way to
// milliseconds. A reload that never replaces the document (an answer whose headers never end, a
// 204) would leave a one-shot timer spent and the display stuck on the old page for ever, so the
// timer arms itself again after each reload, waiting longer each time so that a slow answer still
// gets through. The page address is in the script: a document elsewhere (the start document, the
// end of a redirect loop) is sent there, since reloading it would never bring the till's page.
constexpr std::string_view kTemplate =
    "(function () {\n"
    "  // Bara huvuddokumentet. Ett initieringsskript körs i VARJE dokument,\n"
    "  // alltså även i panelens iframe - och en kampanjsida har förstås\n"
    "  // varken #receipt eller .customer, så den skulle ladda om sig själv i\n"
    "  // all evighet och få hela fönstret att blinka.\n"
    "  if (window.top !== window.self) { return; }\n"
    "\n"
    "  // Kassans sida finns på sidadressen. Står dokumentet på en annan adress\n"
    "  // (skärmens egen tomma startsida, slutet på en omdirigeringsslinga) går\n"
    "  // vi dit i stället för att ladda om det som står här.\n"
    "  var home = {address};\n"
    "  try { home = new URL(home).href; } catch (e) {}\n"
    "  function load() {\n"
    "    if (location.href === home) { location.reload(); } else { location.replace(home); }\n"
    "  }\n"
    "  // Startsidan (det enda data:-dokumentet överst) går genast vidare. Hänger\n"
    "  // det svaret finns inget annat dokument som kan försöka igen.\n"
    "  if (location.protocol === 'data:') { load(); }\n"
    "\n"
    "  var delay = {}000;\n"
    "  var timer = setTimeout(function retry() {\n"
    "    load();\n"
    "    // Lever dokumentet kvar när tiden gått ut igen, kom omladdningen aldrig\n"
    "    // fram (ett svar som aldrig blir klart, ett 204): försök igen, med dubbelt\n"
    "    // så lång väntan varje gång, men högst en minut - en långsam kassa hinner\n"
    "    // svara, och en som hängt sig syns igen inom en minut när den är lagad.\n"
    "    delay = Math.max(delay, Math.min(delay * 2, 60000));\n"
    "    timer = setTimeout(retry, delay);\n"
    "  }, delay);\n"
    "\n"
    "  function seen() {\n"
    "    // Kassans egen sida har dessa; WebView2:s felsida har dem aldrig.\n"
    "    if (document.getElementById('receipt') || document.querySelector('.customer')) {\n"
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
