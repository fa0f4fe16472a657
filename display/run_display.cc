#include "display/run_display.h"

#include "display/config_option.h"
#include "display/fatal_report.h"
#include "display/load_display_config.h"
#include "display/page_address.h"

namespace pelto {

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
  Result<Done> opened = open_display_window(loaded->config, *windows);
  if (!opened) report_fatal(opened.error(), system);
  // The web view comes in here once it exists.
  windows->run_event_loop();
  return 0;  // not reached: the loop ends the process
}

}  // namespace pelto
