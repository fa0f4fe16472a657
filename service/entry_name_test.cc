/*
 * Checks entry_name_fault against both path styles, whatever system the tests run on, by always
 * passing the style. The first test compares complete refusal texts from a table; the second goes
 * through device names, which are refused for Windows and accepted for POSIX.
 */
#include "service/entry_name.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

struct Case {
  std::string name;
  // What the refusal says, or empty when the name is fine.
  std::string windows;
  // Separate from the Windows text because a name can be fine here and refused there: "..\..\x"
  // has no separator under POSIX.
  std::string posix;
};

// Shared by the rows whose names hold a separator; it must match the message in entry_name_fault
// word for word.
constexpr const char* kSeparator =
    "the entry name holds a path separator, which would place the log outside the logs folder";

TEST(EntryNameFault, RefusesWhatWouldNotBeOneFileInTheLogsFolder) {
  // Near misses such as "com10", "lpt" and "nul-server" are accepted because the whole stem is
  // compared, not its beginning. The row with a nul character passes the length 3, since a string
  // built from the bare literal would end at "a".
  const std::vector<Case> cases = {
      {"kassa", "", ""},
      {"kassa.v2", "", ""},
      {"kassa 2 (ny)", "", ""},
      {"åäö", "", ""},
      {".hidden", "", ""},
      {"...", "", ""},
      {"console", "", ""},
      {"com10", "", ""},
      {"lpt", "", ""},
      {"nul-server", "", ""},
      {"--console", "", ""},
      {"../../../x", kSeparator, kSeparator},
      {"sub/kassa", kSeparator, kSeparator},
      {"kassa/", kSeparator, kSeparator},
      {"..\\..\\x", kSeparator, ""},
      {"C:\\x", kSeparator, ""},
      {"", "the entry name is empty", "the entry name is empty"},
      {".", "the entry name . names a folder", "the entry name . names a folder"},
      {"..", "the entry name .. names a folder", "the entry name .. names a folder"},
      {std::string("a\0b", 3), "the entry name holds a nul character",
       "the entry name holds a nul character"},
      {"kas:sa", "the entry name holds \":\", which a Windows file name cannot hold", ""},
      {"kas|sa", "the entry name holds \"|\", which a Windows file name cannot hold", ""},
      {"a<b>c", "the entry name holds \"<\", which a Windows file name cannot hold", ""},
      {"what?", "the entry name holds \"?\", which a Windows file name cannot hold", ""},
      {"*", "the entry name holds \"*\", which a Windows file name cannot hold", ""},
      {"say\"hi\"", "the entry name holds \"\"\", which a Windows file name cannot hold", ""},
      {"line\nbreak",
       "the entry name holds a control character, which a Windows file name cannot hold", ""},
  };
  for (const Case& c : cases) {
    for (PathStyle style : {PathStyle::windows, PathStyle::posix}) {
      const std::string& expected = style == PathStyle::windows ? c.windows : c.posix;
      std::optional<std::string> fault = entry_name_fault(c.name, style);
      // A missing fault becomes "", so one comparison serves accepted and refused names alike.
      EXPECT_EQ(fault.value_or(""), expected)
          << c.name << (style == PathStyle::windows ? " (Windows)" : " (POSIX)");
    }
  }
}

TEST(EntryNameFault, WindowsDeviceNamesWithOrWithoutAnExtension) {
  // Covers mixed case, one or more extensions, blanks before the dot or at the end, the digit 0
  // and superscript digits, whose two UTF-8 bytes are compared as they stand.
  for (const char* name :
       {"con", "CON", "prn", "Aux", "nul", "NUL.txt", "nul.tar.gz", "nul ", "nul .log", "com1",
        "COM9", "com0", "lpt1", "LPT9.x", "com\xC2\xB9", "LPT\xC2\xB3"}) {
    std::optional<std::string> fault = entry_name_fault(name, PathStyle::windows);
    // Stops the test here on a missing fault, because the next line dereferences it.
    ASSERT_TRUE(fault) << name;
    EXPECT_NE(fault->find("is the Windows device name"), std::string::npos) << *fault;
    // On Linux these are ordinary file names.
    EXPECT_FALSE(entry_name_fault(name, PathStyle::posix)) << name;
  }
  // The message repeats the stem as typed, with its capital C and without ".kassa".
  EXPECT_EQ(entry_name_fault("Com1.kassa", PathStyle::windows).value(),
            "the entry name is the Windows device name Com1, which opens the device instead of a "
            "file");
}

}  // namespace
}  // namespace pelto
