#include "display/watchdog_script.h"

#include <algorithm>
#include <string_view>

namespace pelto {

namespace {

// The delay goes in front of "000" as text, so that no value can overflow on the way to
// milliseconds.
constexpr std::string_view kTemplate =
    "(function () {\n"
    "  // Bara huvuddokumentet. Ett initieringsskript körs i VARJE dokument,\n"
    "  // alltså även i panelens iframe - och en kampanjsida har förstås\n"
    "  // varken #receipt eller .customer, så den skulle ladda om sig själv i\n"
    "  // all evighet och få hela fönstret att blinka.\n"
    "  if (window.top !== window.self) { return; }\n"
    "\n"
    "  var timer = setTimeout(function () { location.reload(); }, {}000);\n"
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

std::string build_watchdog_script(std::uint64_t retry_seconds) {
  const std::uint64_t seconds =
      retry_seconds == 0 ? 1 : std::min(retry_seconds, kLongestRetrySeconds);
  const size_t placeholder = kTemplate.find("{}");
  std::string script(kTemplate.substr(0, placeholder));
  script += std::to_string(seconds);
  script += kTemplate.substr(placeholder + 2);
  return script;
}

}  // namespace pelto
