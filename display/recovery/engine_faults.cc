#include "display/recovery/engine_faults.h"

#include <algorithm>

#include "display/page/watchdog_script.h"
#include "display/recovery/page_probe.h"

namespace pelto {

namespace {

std::string seconds_text(std::chrono::seconds seconds) {
  return std::to_string(seconds.count()) + " s";
}

std::string with_detail(const std::string& what, const std::string& detail) {
  return detail.empty() ? what : what + " (" + detail + ")";
}

}  // namespace

std::string engine_fault_text(EngineFault fault, const std::string& detail) {
  switch (fault) {
    case EngineFault::renderer_ended:
      return with_detail("sidans renderingsprocess avslutades", detail);
    case EngineFault::frame_renderer_ended:
      return with_detail("en ram i sidan förlorade sin renderingsprocess", detail);
    case EngineFault::page_not_shown:
      return with_detail("kassans sida visas inte och ingen laddar om den", detail);
    case EngineFault::page_unresponsive:
      // Without a detail the display's own probe found it; with one, the engine said so.
      return detail.empty() ? "sidan har inte svarat på " + seconds_text(kProbeDeadline)
                            : "sidan svarar inte (" + detail + ")";
    case EngineFault::renderer_not_ended:
      return with_detail("renderingsprocessen kunde inte avslutas", detail);
    case EngineFault::browser_ended:
      return with_detail("webbläsarprocessen avslutades", detail);
    case EngineFault::recreation_failed:
      return "webbvyn kunde inte skapas på nytt: " + detail;
    case EngineFault::renderer_not_started:
      return with_detail("ingen renderingsprocess kunde startas", detail);
    case EngineFault::zygote_lost:
      return with_detail("motorn har förlorat en zygotprocess", detail);
    case EngineFault::helper_ended:
      return with_detail("en av motorns hjälpprocesser avslutades", detail);
  }
  return detail;
}

EngineFaults::EngineFaults(std::uint64_t retry_seconds, EngineFaultLog& log)
    : reload_delay_(retry_seconds == 0 ? 1 : std::min(retry_seconds, kLongestRetrySeconds)),
      log_(log) {}

void EngineFaults::web_view_created(std::chrono::steady_clock::time_point now) {
  created_ = now;
  ending_hung_renderer_ = false;
}

EngineResponse EngineFaults::report(EngineFault fault, const std::string& detail,
                                    std::chrono::steady_clock::time_point now) {
  const std::string what = engine_fault_text(fault, detail);
  const auto reload = [&] {
    log_.write(what + " - sidan laddas om om " + seconds_text(reload_delay_));
    return EngineResponse{EngineAction::reload_page, reload_delay_};
  };
  const auto recreate = [&](const std::string& then,
                            EngineAction action = EngineAction::recreate_web_view) {
    const std::chrono::seconds delay = recreation_delay_.use(now - created_);
    log_.write(what + " - " + then + " om " + seconds_text(delay));
    return EngineResponse{action, delay};
  };
  switch (fault) {
    case EngineFault::renderer_ended:
      if (ending_hung_renderer_) {
        // The end that the display asked for, told when it was asked: the page comes back now.
        ending_hung_renderer_ = false;
        return EngineResponse{EngineAction::reload_page, std::chrono::milliseconds(0)};
      }
      return reload();
    case EngineFault::frame_renderer_ended:
      // The frame's engine shows its own sad face in the frame's place; the till's page around it
      // lives on and is left alone, however often a campaign crashes.
      log_.write(what + " - kassans sida lämnas som den är");
      return EngineResponse{};
    case EngineFault::page_not_shown:
      // The delay has been waited already: the document stood without the till's page for it.
      log_.write(what + " - sidadressen laddas på nytt");
      return EngineResponse{EngineAction::reload_page, std::chrono::milliseconds(0)};
    case EngineFault::page_unresponsive:
      ending_hung_renderer_ = true;
      log_.write(what + " - renderingsprocessen avslutas och sidan laddas om");
      return EngineResponse{EngineAction::end_renderer, std::chrono::milliseconds(0)};
    case EngineFault::renderer_not_ended:
      ending_hung_renderer_ = false;
      return recreate("webbvyn skapas på nytt");
    case EngineFault::browser_ended:
      return recreate("webbvyn skapas på nytt");
    case EngineFault::recreation_failed:
      return recreate("nytt försök");
    case EngineFault::renderer_not_started:
      // A new process on every attempt would start the engine over and over: the same growing
      // delay as a web view's.
    case EngineFault::zygote_lost:
      // The engine never starts its zygotes again: only a new process has them whole.
      return recreate("skärmen startas om", EngineAction::restart_display);
    case EngineFault::helper_ended:
      log_.write(what + " - motorn startar den på nytt själv");
      return EngineResponse{};
  }
  return EngineResponse{};
}

}  // namespace pelto
