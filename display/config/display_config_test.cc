#include "display/config/display_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pelto {
namespace {

DisplayConfig parsed(const std::string& text) {
  Result<DisplayConfig> result = parse_display_config(text);
  EXPECT_TRUE(result.ok()) << text << "\n" << (result.ok() ? "" : result.error());
  return result.ok() ? result.value() : DisplayConfig{};
}

std::string fault(const std::string& text) {
  Result<DisplayConfig> result = parse_display_config(text);
  EXPECT_FALSE(result.ok()) << text;
  return result.ok() ? "" : result.error();
}

bool same(const DisplayConfig& a, const DisplayConfig& b) {
  return a.host == b.host && a.port == b.port && a.path == b.path && a.monitor == b.monitor &&
         a.fullscreen == b.fullscreen && a.width == b.width && a.height == b.height &&
         a.scale == b.scale && std::signbit(a.scale) == std::signbit(b.scale) &&
         a.panel == b.panel && a.hideCursor == b.hideCursor && a.retrySeconds == b.retrySeconds;
}

TEST(ParseDisplayConfig, DefaultsFillWhatTheFileLeavesOut) {
  const DisplayConfig defaults;
  EXPECT_EQ(defaults.host, "127.0.0.1");
  EXPECT_EQ(defaults.port, 8090);
  EXPECT_EQ(defaults.path, "/customer");
  EXPECT_EQ(defaults.monitor, std::nullopt);
  EXPECT_TRUE(defaults.fullscreen);
  EXPECT_EQ(defaults.width, 1280u);
  EXPECT_EQ(defaults.height, 800u);
  EXPECT_EQ(defaults.scale, 1.0f);
  EXPECT_EQ(defaults.panel, "");
  EXPECT_TRUE(defaults.hideCursor);
  EXPECT_EQ(defaults.retrySeconds, 3u);
  for (const char* text : {"{}", " \t\r\n{ }\n", "[]"})
    EXPECT_TRUE(same(parsed(text), defaults)) << text;
}

TEST(ParseDisplayConfig, TakesEveryKeyOfTheObjectForm) {
  DisplayConfig c = parsed(R"({"retrySeconds": 18446744073709551615, "hideCursor": false,
      "panel": "H\u00f6ger\n", "scale": 1.5, "height": 4294967295, "width": 0,
      "fullscreen": false, "monitor": 18446744073709551615, "path": "", "port": 65535,
      "host": "kassa\"1"})");
  EXPECT_EQ(c.host, "kassa\"1");
  EXPECT_EQ(c.port, 65535);
  EXPECT_EQ(c.path, "");
  EXPECT_EQ(c.monitor, std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(c.fullscreen);
  EXPECT_EQ(c.width, 0u);
  EXPECT_EQ(c.height, 4294967295u);
  EXPECT_EQ(c.scale, 1.5f);
  EXPECT_EQ(c.panel, "H\xC3\xB6ger\n");
  EXPECT_FALSE(c.hideCursor);
  EXPECT_EQ(c.retrySeconds, std::numeric_limits<std::uint64_t>::max());
}

TEST(ParseDisplayConfig, AcceptedValues) {
  struct Case {
    const char* text;
    std::function<void(DisplayConfig&)> change;  // applied to the defaults
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {R"({"monitor": null})", [](DisplayConfig&) {}},
      {R"({"monitor": 0})", [](DisplayConfig& c) { c.monitor = 0; }},
      {R"({"port": 0})", [](DisplayConfig& c) { c.port = 0; }},
      {R"({"scale": 2})", [](DisplayConfig& c) { c.scale = 2.0f; }},
      {R"({"scale": -0.5e1})", [](DisplayConfig& c) { c.scale = -5.0f; }},
      {R"({"scale": 1e39})", [=](DisplayConfig& c) { c.scale = inf; }},
      {R"({"scale": -1e39})", [=](DisplayConfig& c) { c.scale = -inf; }},
      {R"({"scale": 1e-50})", [](DisplayConfig& c) { c.scale = 0.0f; }},
      {R"({"scale": -1e-50})", [](DisplayConfig& c) { c.scale = -0.0f; }},
      {R"({"scale": 1e-40})", [](DisplayConfig& c) { c.scale = 1e-40f; }},
      // Past the largest value by more than half a step: infinity.
      {R"({"scale": 3.4028236e38})", [=](DisplayConfig& c) { c.scale = inf; }},
      {R"({"scale": 3.4028235e38})",
       [](DisplayConfig& c) { c.scale = std::numeric_limits<float>::max(); }},
      {R"({"scale": 123456789012345678901234567890})",
       [](DisplayConfig& c) { c.scale = 123456789012345678901234567890.0f; }},
      // Beyond the range of a double, still a number: its nearest float, and for an unknown
      // key only well-formed.
      {R"({"scale": 1.8e308})", [=](DisplayConfig& c) { c.scale = inf; }},
      {R"({"scale": -1e400})", [=](DisplayConfig& c) { c.scale = -inf; }},
      {R"({"scale": 1e-400})", [](DisplayConfig& c) { c.scale = 0.0f; }},
      {R"({"x": 1e400, "y": [-1e999999999, 1.5e+99999], "port": 81})",
       [](DisplayConfig& c) { c.port = 81; }},
      // Nearest to the text itself: by way of double this would round twice and land on 1.
      {R"({"scale": 1.000000059604644775390625000001})",
       [](DisplayConfig& c) { c.scale = std::nextafter(1.0f, 2.0f); }},
      // Keys differ by case: this is not hideCursor, and is skipped with its value.
      {R"({"hidecursor": false, "Port": "x"})", [](DisplayConfig&) {}},
      {R"({"x": {"a": [1, {"b": null}], "c": "d"}, "x": 2, "port": 81})",
       [](DisplayConfig& c) { c.port = 81; }},
      {R"(["kassa", 81])",
       [](DisplayConfig& c) {
         c.host = "kassa";
         c.port = 81;
       }},
      {R"(["h", 1, "/p", null, false, 2, 3, 0.5, "x", false, 0])",
       [](DisplayConfig& c) {
         c = DisplayConfig{"h", 1, "/p", std::nullopt, false, 2, 3, 0.5f, "x", false, 0};
       }},
  };
  for (const Case& c : cases) {
    DisplayConfig expected;
    c.change(expected);
    EXPECT_TRUE(same(parsed(c.text), expected)) << c.text;
  }
}

TEST(ParseDisplayConfig, ValueFaultsNameTheFieldTheValueAndThePosition) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {R"({"port": 8090.0})",
       "invalid type for `port`: number `8090.0`, expected an integer from 0 to 65535 at line 1 "
       "column 15"},
      {R"({"port": 1e3})",
       "invalid type for `port`: number `1e3`, expected an integer from 0 to 65535 at line 1 "
       "column 12"},
      {R"({"port": -1})",
       "invalid value for `port`: integer `-1`, expected an integer from 0 to 65535 at line 1 "
       "column 11"},
      {R"({"port": 70000})",
       "invalid value for `port`: integer `70000`, expected an integer from 0 to 65535 at line 1 "
       "column 14"},
      {"{\"width\": 4294967296}",
       "invalid value for `width`: integer `4294967296`, expected an integer from 0 to 4294967295 "
       "at line 1 column 20"},
      {R"({"retrySeconds": 18446744073709551616})",
       "invalid value for `retrySeconds`: integer `18446744073709551616`, expected an integer "
       "from 0 to 18446744073709551615 at line 1 column 37"},
      {R"({"fullscreen": 0})",
       "invalid type for `fullscreen`: integer `0`, expected true or false at line 1 column 16"},
      {R"({"fullscreen": "true"})",
       "invalid type for `fullscreen`: string \"true\", expected true or false at line 1 column "
       "21"},
      {R"({"host": null})", "invalid type for `host`: null, expected a string at line 1 column 13"},
      {R"({"path": ["/a"]})",
       "invalid type for `path`: an array, expected a string at line 1 column 10"},
      {R"({"monitor": -1})",
       "invalid value for `monitor`: integer `-1`, expected null or an integer from 0 to "
       "18446744073709551615 at line 1 column 14"},
      {R"({"scale": "2"})",
       "invalid type for `scale`: string \"2\", expected a number at line 1 "
       "column 13"},
      {R"({"panel": 5})",
       "invalid type for `panel`: integer `5`, expected a string at line 1 "
       "column 11"},
      {R"({"retrySeconds": true})",
       "invalid type for `retrySeconds`: boolean `true`, expected an integer from 0 to "
       "18446744073709551615 at line 1 column 21"},
      {"{\n  \"host\": \"a\",\n  \"host\": \"b\"\n}", "duplicate field `host` at line 3 column 8"},
      {R"(["a", "8090"])",
       "invalid type for `port`: string \"8090\", expected an integer from 0 to 65535 at line 1 "
       "column 12"},
      {R"(["h", 1, "/p", null, false, 2, 3, 0.5, "x", false, 0, 0])",
       "invalid length 12, expected struct DisplayConfig with at most 11 elements at line 1 "
       "column 55"},
      {"5", "invalid type: integer `5`, expected struct DisplayConfig at line 1 column 1"},
      {"\"x\"", "invalid type: string \"x\", expected struct DisplayConfig at line 1 column 3"},
      {"null", "invalid type: null, expected struct DisplayConfig at line 1 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(fault(c.text), c.fault) << c.text;
}

TEST(ParseDisplayConfig, LongValuesAreAbbreviatedInFaults) {
  const std::string huge_integer(100, '9');
  EXPECT_EQ(fault("{\"port\": " + huge_integer + "}"),
            "invalid value for `port`: integer `" + std::string(40, '9') +
                "...`, expected an integer from 0 to 65535 at line 1 column 109");
  // The cut falls inside the two bytes of the ö and keeps whole characters only.
  const std::string text = "{\"fullscreen\": \"" + std::string(39, 'a') + "\xC3\xB6\\n\"}";
  EXPECT_EQ(fault(text), "invalid type for `fullscreen`: string \"" + std::string(39, 'a') +
                             "...\", expected true or false at line 1 column 59");
  // Beyond the range of a double and of the field: quoted briefly, placed at its end.
  const std::string description = fault("{\"port\": " + std::string(1000, '9') + "}");
  EXPECT_LT(description.size(), 200u) << description;
  EXPECT_TRUE(description.ends_with(" at line 1 column 1009")) << description;
  EXPECT_EQ(fault(R"({"width": 1e400})"),
            "invalid type for `width`: number `1e400`, expected an integer from 0 to 4294967295 "
            "at line 1 column 15");
}

TEST(ParseDisplayConfig, DeepNestingIsAFaultNotACrash) {
  // Within the bound, skipped values may nest.
  const std::string nested_126 = std::string(126, '[') + std::string(126, ']');
  parsed("{\"x\": " + nested_126 + "}");
  for (const std::string& opening : {std::string("["), std::string("{\"x\":")}) {
    std::string text = "{\"x\":";
    for (int i = 0; i < 100000; ++i) text += opening;
    EXPECT_EQ(fault(text), "recursion limit exceeded at line 1 column " +
                               std::to_string(5 + 127 * opening.size() + 1))
        << opening;
  }
}

}  // namespace
}  // namespace pelto
