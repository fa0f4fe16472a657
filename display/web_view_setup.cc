#include "display/web_view_setup.h"

namespace pelto {

std::string web_view_data_folder(const std::string& user_folder,
                                 const std::string& configuration_name, PathStyle style) {
  return join_path(join_path(user_folder, "webview", style), configuration_name, style);
}

std::string web_view_failure_message(const std::string& description) {
  return "kunde inte skapa webbvyn: " + description +
         "\n\nPå Windows krävs Microsoft Edge WebView2 Runtime - den följer med Edge på Windows 10 "
         "och senare.";
}

}  // namespace pelto
