#include "display/page/page_refusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

class RecordingLog final : public EngineFaultLog {
 public:
  void write(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

TEST(PageRefusals, EachKindIsToldOnceForAWebViewAndAgainForTheNext) {
  RecordingLog log;
  {
    PageRefusals refusals(log);
    for (int i = 0; i < 3; ++i) refusals.refused(PageRequest::other_program);
    refusals.refused(PageRequest::client_certificate, "kassa.test:443");
    refusals.refused(PageRequest::client_certificate, "annons.test:443");
    refusals.refused(PageRequest::save_dialog);
    refusals.refused(PageRequest::screen_capture);
  }
  EXPECT_EQ(
      log.lines,
      (std::vector<std::string>{
          "sidan nekades att öppna ett annat program - fler gånger loggas inte för den här "
          "webbvyn",
          "sidan nekades ett klientcertifikat (kassa.test:443) - fler gånger loggas inte för "
          "den här webbvyn",
          "sidan nekades dialogen \"Spara som\" - fler gånger loggas inte för den här webbvyn",
          "sidan nekades att dela skärmen - fler gånger loggas inte för den här webbvyn"}));
  PageRefusals next(log);
  next.refused(PageRequest::other_program);
  EXPECT_EQ(log.lines.size(), 5u);
}

TEST(PageRefusals, AMissingInterfaceNamesItAndTheAnswerLeftOut) {
  RecordingLog log;
  PageRefusals refusals(log);
  refusals.unanswerable(PageAnswer::save_dialogs, "ICoreWebView2_25");
  EXPECT_EQ(log.lines, std::vector<std::string>{"WebView2 Runtime saknar ICoreWebView2_25 - "
                                                "dialogen \"Spara som\" stoppas inte"});
}

TEST(ContextMenu, EntriesThatPrintSaveOrOpenAWindowOrProgramGoTheRestStays) {
  for (const char* name :
       {"saveAs", "saveImageAs", "saveLinkAs", "saveMediaAs", "print", "openLinkInNewWindow",
        "openLinkInNewTab", "openImageInNewTab", "createQrCode", "share", "webCapture",
        "pictureInPicture", "emoji", "inspectElement", "viewPageSource"}) {
    EXPECT_TRUE(is_refused_menu_entry(name)) << name;
  }
  for (const char* name : {"back", "forward", "reload", "cut", "copy", "paste", "selectAll",
                           "copyImage", "copyLinkLocation", "undo", "redo", "spellCheck", "loop",
                           "showAllControls", "other", "custom", "", "Print", "reopen"}) {
    EXPECT_FALSE(is_refused_menu_entry(name)) << name;
  }
}

TEST(ContextMenu, SeparatorsLeftAtAnEdgeOrNextToEachOtherGoToo) {
  const MenuEntry separator{"", true};
  struct Case {
    std::vector<MenuEntry> menu;
    std::vector<std::size_t> removed;
  };
  const std::vector<Case> cases = {
      {{{"back"}, {"forward"}, {"reload"}}, {}},
      // The page's menu of the runtime: what prints and saves sits between separators.
      {{{"back"}, {"reload"}, separator, {"saveAs"}, {"print"}, separator, {"inspectElement"}},
       {6, 5, 4, 3, 2}},
      {{{"copy"}, separator, {"saveAs"}, separator, {"paste"}}, {2, 1}},
      {{separator, {"copy"}, separator, separator, {"paste"}, separator}, {5, 2, 0}},
      {{{"print"}, separator, {"copy"}}, {1, 0}},
      {{{"saveAs"}, {"print"}}, {1, 0}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_entries_to_remove(c.menu), c.removed);
}

}  // namespace
}  // namespace pelto
