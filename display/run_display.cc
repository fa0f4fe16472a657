#include "display/run_display.h"

#include "display/config/configuration_lock.h"
#include "display/config/find_config_option.h"
#include "display/config/load_display_config.h"
#include "display/config/user_data_folder.h"
#include "display/fatal_report.h"
#include "display/page/page_address.h"
#include "display/page/watchdog_script.h"
#include "display/page/web_view_setup.h"
#include "display/recovery/engine_fault_log.h"
#include "display/recovery/engine_faults.h"
#include "display/state/display_state.h"
#include "display/state/display_state_keeper.h"
#include "display/window/open_display_window.h"

namespace pelto {

std::string screen_not_kept_on_warning(const std::string& why) {
  return "pelto display: skärmen kan inte hållas tänd: " + why + "\n";
}

int run_display(const std::vector<std::string>& arguments, DisplaySystem& system,
                WindowSystem* windows) {
  Result<std::optional<std::string>> config_path = find_config_option(arguments);
  if (!config_path) report_fatal(config_path.error(), system);
  Result<LoadedDisplayConfig> loaded =
      load_display_config(config_path.value(), system.config_files());
  if (!loaded) report_fatal(loaded.error(), system);
  const std::string address = build_page_address(loaded->config);
  system.write_standard_output("pelto display -> " + address + "\n");
  if (windows == nullptr) return 0;
  const UserFolderFacts facts = system.user_folder_facts();
  WebViewSpec web_view{web_view_data_folder(user_data_folder(facts), loaded->name, facts.style),
                       kStartDocument, build_watchdog_script(loaded->config.retrySeconds, address),
                       address};
  if (std::optional<std::string> fault =
          web_view_data_folder_fault(web_view.data_folder, loaded->name, facts.style)) {
    report_fatal(*fault, system);
  }
  // Before the window, so that a second display of a configuration never covers the first.
  const LockDecision lock =
      lock_configuration(loaded->name, web_view.data_folder, facts.style, system);
  if (lock.refusal) report_fatal(lock.refusal->message, system, lock.refusal->box);
  // Beside the lock, which proves that the display runs: the state alone proves nothing. Without
  // the lock the folder takes no file, which the web view reports.
  std::optional<DisplayStateKeeper> state;
  if (lock.held) {
    state.emplace(display_state_path(web_view.data_folder, facts.style), system);
    // The recovery knows when the customer page is shown, and why not.
    web_view.page_status = [keeper = &*state](bool shown, const std::string& why) {
      keeper->page_status(shown, why);
    };
  }
  Result<Done> opened = open_display_window(loaded->config, *windows, system);
  if (!opened) report_fatal(opened.error(), system);
  // From the window on: a monitor that goes dark by its idle time looks broken and shows no
  // campaign, although nobody touches it by design.
  if (Result<Done> awake = system.keep_screen_on(); !awake) {
    system.write_standard_error(screen_not_kept_on_warning(awake.error()));
  }
  // All three live until the process ends: the event loop never returns.
  DisplayEngineFaultLog fault_log(system);
  EngineFaults faults(loaded->config.retrySeconds, fault_log);
  Result<Done> viewed = windows->create_web_view(web_view, faults);
  if (!viewed) report_fatal(web_view_failure_message(viewed.error(), system.web_engine()), system);
  windows->run_event_loop();
  return 0;  // not reached: the loop ends the process
}

}  // namespace pelto
