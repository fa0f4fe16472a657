// The portable half of setting up the web view: where it keeps its browser data, and how a
// failure to create it is put to the technician.
#pragma once

#include <optional>
#include <string>

#include "common/path.h"
#include "display/recovery/recovery_schedule.h"

namespace pelto {

// What the web view is made of.
struct WebViewSpec {
  std::string data_folder;    // the web view data folder: browser data, cache and storage
  std::string start_address;  // loaded first: the start document, which goes to the page address
  std::string watchdog_script;
  std::string page_address;  // loaded again after the engine's own faults
  // Told whether the till's page is shown, and why not; may be empty.
  PageStatusHook page_status;
};

// The user data folder, then "webview", then the configuration name: per configuration name, so
// that two displays started with kassa1.json and kassa2.json never share cookies or storage.
std::string web_view_data_folder(const std::string& user_folder,
                                 const std::string& configuration_name, PathStyle style);

// Why the system could not keep `configuration_name`'s browser data in `data_folder` (made by
// web_view_data_folder), or nothing when it can. On Windows: a name that ends in a blank or a dot,
// which Windows drops from a folder's name, so that "kassa .json" would share the data of
// "kassa.json"; a folder too long for the display's lock file in it to be opened. On Linux: a
// name longer than a file name may be. Said before the web view tries, which would report it as
// a missing runtime.
std::optional<std::string> web_view_data_folder_fault(const std::string& data_folder,
                                                      const std::string& configuration_name,
                                                      PathStyle style);
// The engine behind the web view, whose requirements the fatal report names.
enum class WebEngine {
  webview2,      // Windows: the Microsoft Edge WebView2 Runtime
  qt_webengine,  // Linux: Qt WebEngine
};

// The fatal report's message for a web view that could not be created, with the component's
// own description of what went wrong and what that engine needs.
std::string web_view_failure_message(const std::string& description, WebEngine engine);

}  // namespace pelto
