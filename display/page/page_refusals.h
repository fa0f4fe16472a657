// What the display refuses a page on the customer screen, told in the display log: once for each
// kind in a web view's life, so that a page that asks again and again (the watchdog reloads it
// every few seconds) cannot fill the log, and once for each answer that the engine on this
// machine does not let the display give.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/recovery/engine_faults.h"

namespace pelto {

// The requests whose refusal the engine tells the display of.
enum class PageRequest {
  other_program,       // an address of a scheme that another program on the machine handles
  save_dialog,         // a "Save as" dialog, from the context menu or the page
  screen_capture,      // the picker of a screen, window or tab to share
  client_certificate,  // a server's question for a certificate of the till's
};

// The answers that an older engine may have no way to give.
enum class PageAnswer {
  downloads,
  client_certificates,
  logins,
  context_menu,
  other_programs,
  save_dialogs,
  screen_capture,
  dropped_files,
  autofill,
  pdf_toolbar,
};

// One for each web view, made with it: a new web view tells of everything again.
class PageRefusals {
 public:
  explicit PageRefusals(EngineFaultLog& log) : log_(log) {}

  // `detail`: what the engine says of the request (a host, a scheme), may be empty.
  void refused(PageRequest request, const std::string& detail = std::string());

  // The engine lacks `interface_name`, without which `answer` is not given.
  void unanswerable(PageAnswer answer, const std::string& interface_name);

 private:
  EngineFaultLog& log_;
  std::set<PageRequest> told_;
};

// Whether the context menu entry of this name (WebView2's unlocalized name, the English label in
// lower camel case: "saveAs", "print", "openLinkInNewWindow") prints, saves, or opens another
// window or program. Everything else stays in the runtime's own menu.
bool is_refused_menu_entry(std::string_view name);

struct MenuEntry {
  std::string name;
  bool separator = false;
};

// The positions to remove from a menu, in descending order so that each removal leaves the
// positions still to come where they were: the refused entries, and the separators that would
// then begin or end the menu or follow another separator.
std::vector<std::size_t> menu_entries_to_remove(const std::vector<MenuEntry>& menu);

}  // namespace pelto
