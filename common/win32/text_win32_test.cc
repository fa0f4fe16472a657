#include "common/win32/text_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace pelto {
namespace {

// Names from the system (a monitor's device name, a command-line argument) are UTF-16 that need
// not be valid: what cannot be said in UTF-8 becomes U+FFFD, and the rest stays.
TEST(ToUtf8, ReplacesEachUnpairedSurrogateAndKeepsPairs) {
  struct Case {
    std::wstring wide;
    std::string utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"\\\\.\\DISPLAY1", "\\\\.\\DISPLAY1"},
      {L"kassa tv\u00e5", "kassa tv\xC3\xA5"},
      {std::wstring{L'a', wchar_t(0xD800), L'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {std::wstring{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
      {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDCFA)}, "\xF0\x9F\x93\xBA"},  // U+1F4FA, a pair
  };
  for (const Case& c : cases) EXPECT_EQ(to_utf8(c.wide), c.utf8);
}

}  // namespace
}  // namespace pelto
