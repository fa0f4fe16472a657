#include "service/child_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

using Variables = std::vector<std::string>;
using Set = std::vector<std::pair<std::string, std::string>>;

TEST(ChildEnvironment, OnPosixTheEntryReplacesNamesAsTheyAreAfterTheHostsInTheirOrder) {
  struct Case {
    const char* what;
    Variables host;
    Set entry;
    Variables child;
  };
  const std::vector<Case> cases = {
      {"replaced, the host's order kept",
       {"PATH=/bin", "PELTO_SERVICE=old", "HOME=/root"},
       {{"PELTO_SERVICE", "kassa"}},
       {"PATH=/bin", "HOME=/root", "PELTO_SERVICE=kassa"}},
      {"another letter case is another name",
       {"pelto_service=x", "Pelto_Service=y"},
       {{"PELTO_SERVICE", "kassa"}},
       {"pelto_service=x", "Pelto_Service=y", "PELTO_SERVICE=kassa"}},
      {"names that only start or end alike stay",
       {"PELTO_SERVICE_LOG=1", "PELTO=2", "XPELTO_SERVICE=3"},
       {{"PELTO_SERVICE", "k"}},
       {"PELTO_SERVICE_LOG=1", "PELTO=2", "XPELTO_SERVICE=3", "PELTO_SERVICE=k"}},
      {"empty values, a value holding '='",
       {"EMPTY=", "OPTS=a=b", "PELTO_SERVICE="},
       {{"OPTS", "c=d"}, {"PELTO_SERVICE", ""}},
       {"EMPTY=", "OPTS=c=d", "PELTO_SERVICE="}},
      {"a host text without '=' sets no variable",
       {"PELTO_SERVICE", "=x"},
       {{"PELTO_SERVICE", "k"}},
       {"PELTO_SERVICE", "=x", "PELTO_SERVICE=k"}},
      {"nothing from the host", {}, {{"A", "1"}, {"B", "2"}}, {"A=1", "B=2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(child_environment(c.host, c.entry, EnvironmentStyle::posix), c.child) << c.what;
  }
}

// Windows's text is UTF-16; char16_t has its units on every platform.
using WideVariables = std::vector<std::u16string>;
using WideSet = std::vector<std::pair<std::u16string, std::u16string>>;

TEST(ChildEnvironment, OnWindowsTheEntryReplacesNamesInAnyCaseAndTheBlockIsSortedByName) {
  struct Case {
    const char* what;
    WideVariables host;
    WideSet entry;
    WideVariables child;
  };
  const std::vector<Case> cases = {
      {"replaced in any letter case, sorted",
       {u"windir=C:\\Windows", u"Pelto_Service=old", u"Path=C:\\bin"},
       {{u"PELTO_SERVICE", u"kassa"}, {u"NoDefaultCurrentDirectoryInExePath", u"1"}},
       {u"NoDefaultCurrentDirectoryInExePath=1", u"Path=C:\\bin", u"PELTO_SERVICE=kassa",
        u"windir=C:\\Windows"}},
      // '=' (0x3D) and '_' (0x5F) sort as units; capitals as small letters, so "_" before "B".
      {"the drives' folders first, capitals as small letters",
       {u"AB=2", u"A_B=1", u"=C:=C:\\till", u"PATHEXT=.EXE", u"ab0=3"},
       {{u"Path", u"C:\\bin"}},
       {u"=C:=C:\\till", u"A_B=1", u"AB=2", u"ab0=3", u"Path=C:\\bin", u"PATHEXT=.EXE"}},
      {"empty values, a value holding '='",
       {u"EMPTY=", u"OPTS=a=b"},
       {{u"opts", u"c=d"}, {u"PELTO_SERVICE", u""}},
       {u"EMPTY=", u"opts=c=d", u"PELTO_SERVICE="}},
      // The C runtime folds ASCII letters only: Ä and ä are two names to it.
      {"letters beyond ASCII as they are",
       {u"\u00C4PPLE=1"},
       {{u"\u00E4pple", u"2"}},
       {u"\u00C4PPLE=1", u"\u00E4pple=2"}},
      // UTF-16 units, not code points: a surrogate pair (D83D) sorts before U+E000.
      {"in UTF-16 order", {u"\uE000=1", u"\U0001F600=2"}, {}, {u"\U0001F600=2", u"\uE000=1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(child_environment(c.host, c.entry, EnvironmentStyle::windows), c.child) << c.what;
  }
}

}  // namespace
}  // namespace pelto
