#include "display/page/page_refusals.h"

#include <algorithm>
#include <array>

namespace pelto {

namespace {

const char* request_text(PageRequest request) {
  switch (request) {
    case PageRequest::other_program:
      return "att öppna ett annat program";
    case PageRequest::save_dialog:
      return "dialogen \"Spara som\"";
    case PageRequest::screen_capture:
      return "att dela skärmen";
    case PageRequest::client_certificate:
      return "ett klientcertifikat";
  }
  return "";
}

const char* answer_text(PageAnswer answer) {
  switch (answer) {
    case PageAnswer::downloads:
      return "nedladdningar stoppas inte";
    case PageAnswer::client_certificates:
      return "körmiljöns dialog för klientcertifikat kan visas";
    case PageAnswer::logins:
      return "inloggningsrutor stoppas inte";
    case PageAnswer::context_menu:
      return "snabbmenyn behåller utskrift, sparande och nya fönster";
    case PageAnswer::other_programs:
      return "frågan om att öppna ett annat program stoppas inte";
    case PageAnswer::save_dialogs:
      return "dialogen \"Spara som\" stoppas inte";
    case PageAnswer::screen_capture:
      return "valet av skärm att dela stoppas inte";
    case PageAnswer::dropped_files:
      return "filer som släpps på sidan öppnas";
    case PageAnswer::autofill:
      return "tidigare kunders inmatningar kan föreslås";
    case PageAnswer::pdf_toolbar:
      return "PDF-visarens knappar för att spara och skriva ut syns";
  }
  return "";
}

}  // namespace

void PageRefusals::refused(PageRequest request, const std::string& detail) {
  if (!told_.insert(request).second) return;
  std::string line = std::string("sidan nekades ") + request_text(request);
  if (!detail.empty()) line += " (" + detail + ")";
  log_.write(line + " - fler gånger loggas inte för den här webbvyn");
}

void PageRefusals::unanswerable(PageAnswer answer, const std::string& interface_name) {
  log_.write("WebView2 Runtime saknar " + interface_name + " - " + answer_text(answer));
}

bool is_refused_menu_entry(std::string_view name) {
  // Every "Save ... as", "Print ...", "Open ... in new window/tab" and the entries that hand the
  // page to a window or program of their own: the QR code's and the capture's save buttons, the
  // system's share and emoji panels, a video's floating window, the page's source in a new tab.
  constexpr std::array<std::string_view, 3> kPrefixes = {"save", "print", "open"};
  constexpr std::array<std::string_view, 9> kNames = {
      "createQrCode",   "share",          "webCapture",      "pictureInPicture", "emoji",
      "inspectElement", "viewPageSource", "viewFrameSource", "sendToDevices"};
  for (std::string_view prefix : kPrefixes) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::vector<std::size_t> menu_entries_to_remove(const std::vector<MenuEntry>& menu) {
  std::vector<bool> removed(menu.size());
  for (std::size_t i = 0; i < menu.size(); ++i) {
    removed[i] = !menu[i].separator && is_refused_menu_entry(menu[i].name);
  }
  // A separator stays only between two entries that stay.
  bool entry_before = false;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    if (removed[i]) continue;
    if (!menu[i].separator) {
      entry_before = true;
      continue;
    }
    bool entry_after = false;
    for (std::size_t j = i + 1; j < menu.size() && !entry_after; ++j) {
      if (removed[j]) continue;
      if (menu[j].separator) break;
      entry_after = true;
    }
    removed[i] = !entry_before || !entry_after;
    if (!removed[i]) entry_before = false;
  }
  std::vector<std::size_t> positions;
  for (std::size_t i = menu.size(); i-- > 0;) {
    if (removed[i]) positions.push_back(i);
  }
  return positions;
}

}  // namespace pelto
