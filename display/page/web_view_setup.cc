#include "display/page/web_view_setup.h"

#include "common/utf8.h"
#include "display/config/configuration_lock.h"

namespace pelto {

std::string web_view_data_folder(const std::string& user_folder,
                                 const std::string& configuration_name, PathStyle style) {
  return join_path(join_path(user_folder, "webview", style), configuration_name, style);
}

namespace {

// The longest path Windows opens without the long-path prefix, less its terminating NUL.
constexpr size_t kWindowsLongestPath = 259;
// Linux's limit on one file name (NAME_MAX), in bytes.
constexpr size_t kPosixLongestName = 255;

}  // namespace

std::optional<std::string> web_view_data_folder_fault(const std::string& data_folder,
                                                      const std::string& configuration_name,
                                                      PathStyle style) {
  if (style == PathStyle::posix) {
    if (configuration_name.size() <= kPosixLongestName) return std::nullopt;
    return "konfigurationsnamnet är för långt för ett mappnamn (" +
           std::to_string(configuration_name.size()) + " byte, högst " +
           std::to_string(kPosixLongestName) + ") - ge konfigurationsfilen ett kortare namn";
  }
  const char last = configuration_name.empty() ? 'x' : configuration_name.back();
  if (last == ' ' || last == '.') {
    std::string folded = configuration_name;
    while (!folded.empty() && (folded.back() == ' ' || folded.back() == '.')) folded.pop_back();
    return "konfigurationsnamnet \"" + configuration_name +
           "\" slutar med mellanslag eller punkt, som Windows tar bort ur ett mappnamn, så att "
           "webbvyns data skulle delas med konfigurationen \"" +
           folded + "\" - byt namn på konfigurationsfilen";
  }
  // The lock file in the folder is the longest path the display itself opens there.
  const size_t lock_length = utf16_length(configuration_lock_path(data_folder, style));
  if (lock_length <= kWindowsLongestPath) return std::nullopt;
  const size_t length = utf16_length(data_folder);
  const size_t longest = kWindowsLongestPath - (lock_length - length);
  return "webbvyns datamapp är för lång för Windows (" + std::to_string(length) +
         " tecken, högst " + std::to_string(longest) + "): " + data_folder +
         " - ge konfigurationsfilen ett kortare namn";
}

std::string web_view_failure_message(const std::string& description, WebEngine engine) {
  // Part of Windows 11, and installed by Microsoft on most Windows 10 machines since 2022; a
  // machine cut off from Microsoft's updates may still lack it.
  const char* hint =
      engine == WebEngine::webview2
          ? "\n\nPå Windows krävs Microsoft Edge WebView2 Runtime - den ingår i Windows 11 och "
            "finns "
            "på de flesta datorer med Windows 10; där den saknas installeras Microsofts Evergreen "
            "WebView2 Runtime."
          : "\n\nPå Linux visar Qt WebEngine sidan: se att Qt 6 WebEngine med QtWebEngineProcess "
            "är installerat och att kontot får skriva i webbvyns mapp.";
  return "kunde inte skapa webbvyn: " + description + hint;
}

}  // namespace pelto
