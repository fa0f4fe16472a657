#include "start_up.h"

#include "command_line.h"
#include "fatal_report.h"
#include "load_display_config.h"
#include "page_address.h"
#include "platform.h"

namespace pelto {

namespace {

ConfigFiles system_config_files() {
  ConfigFiles files;
  files.style = kPathStyle;
  files.program_folder = program_folder();
  files.exists = path_exists;
  files.read = read_file_if_present;
  return files;
}

}  // namespace

int run_display(const std::vector<std::string>& arguments, WindowSystem* windows) {
  Result<std::optional<std::string>> config_path = find_config_option(arguments);
  if (!config_path) report_fatal(config_path.error());
  Result<LoadedDisplayConfig> loaded =
      load_display_config(config_path.value(), system_config_files());
  if (!loaded) report_fatal(loaded.error());
  const std::string address = build_page_address(loaded->config);
  write_standard_output("pelto display -> " + address + "\n");
  if (windows == nullptr) return 0;
  Result<Done> opened = open_display_window(loaded->config, *windows);
  if (!opened) report_fatal(opened.error());
  // The web view comes in here once it exists.
  windows->run_event_loop();
  return 0;  // not reached: the loop ends the process
}

}  // namespace pelto
