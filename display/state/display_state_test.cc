#include "display/state/display_state.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

TEST(DisplayState, ComesBackFromItsText) {
  const DisplayState states[] = {
      {4242, 1798000000, true, 1798000060, ""},
      {7, 1798000000, false, 1798000000, "sidan svarar inte: \"kassa\" \\ \n ej nådd"},
      {INT64_MAX, 0, false, 0, ""},
  };
  for (const DisplayState& state : states) {
    const std::string text = display_state_text(state);
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    Result<DisplayState> parsed = parse_display_state(text);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
    EXPECT_EQ(parsed->pid, state.pid);
    EXPECT_EQ(parsed->started, state.started);
    EXPECT_EQ(parsed->page_shown, state.page_shown);
    EXPECT_EQ(parsed->since, state.since);
    EXPECT_EQ(parsed->fault, state.fault);
  }
}

TEST(DisplayState, BrokenUtf8InAFaultIsWrittenReplaced) {
  const std::string text = display_state_text({1, 2, false, 3, "trasig \xff text"});
  Result<DisplayState> parsed = parse_display_state(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->fault, "trasig \xEF\xBF\xBD text");
}

TEST(DisplayState, RefusesAnythingElseSayingWhy) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "not JSON"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":true,\"since\":3,\"fault\":\"\"", "not JSON"},
      {"[1,2]", "not a JSON object"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":true,\"since\":3}", "missing key fault"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":true,\"since\":3,\"fault\":\"\",\"x\":1}",
       "unknown key x"},
      {"{\"pid\":-1,\"started\":2,\"page_shown\":true,\"since\":3,\"fault\":\"\"}",
       "pid is not a non-negative integer"},
      {"{\"pid\":1,\"started\":2.5,\"page_shown\":true,\"since\":3,\"fault\":\"\"}",
       "started is not a non-negative integer"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":true,\"since\":18446744073709551615,"
       "\"fault\":\"\"}",
       "since is not a non-negative integer"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":1,\"since\":3,\"fault\":\"\"}",
       "page_shown is not true or false"},
      {"{\"pid\":1,\"started\":2,\"page_shown\":false,\"since\":3,\"fault\":null}",
       "fault is not a string"},
  };
  for (const auto& c : cases) {
    Result<DisplayState> parsed = parse_display_state(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().substr(0, std::string(c.why).size()), c.why) << c.text;
  }
}

TEST(DisplayState, LivesInTheWebViewDataFolder) {
  EXPECT_EQ(display_state_path("C:\\U\\PELTO\\webview\\kund", PathStyle::windows),
            "C:\\U\\PELTO\\webview\\kund\\display.state");
  EXPECT_EQ(display_state_path("/h/.local/share/PELTO/webview/kund", PathStyle::posix),
            "/h/.local/share/PELTO/webview/kund/display.state");
}

}  // namespace
}  // namespace pelto
