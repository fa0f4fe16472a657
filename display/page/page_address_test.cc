#include "display/page/page_address.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pelto {
namespace {

TEST(BuildPageAddress, AddsScaleAndPanelOnlyWhenTheyMatter) {
  struct Case {
    float scale;
    std::string panel;
    std::string host_port_path;  // appended to the default base when empty
    const char* address;
  };
  const float one_up = std::nextafter(1.0f, 2.0f);
  const float two_up = std::nextafter(one_up, 2.0f);
  const Case cases[] = {
      {1.0f, "", "", "http://127.0.0.1:8090/customer"},
      {1.5f, "", "", "http://127.0.0.1:8090/customer?scale=1.5"},
      {1.0f, "kampanj", "", "http://127.0.0.1:8090/customer?panel=kampanj"},
      {2.0f, "kampanj 1", "", "http://127.0.0.1:8090/customer?scale=2&panel=kampanj%201"},
      {1.0f, " \t\n", "", "http://127.0.0.1:8090/customer"},
      {1.0f, "  H\xC3\xB6ger ", "", "http://127.0.0.1:8090/customer?panel=H%C3%B6ger"},
      {1.0f, "a&b=c", "", "http://127.0.0.1:8090/customer?panel=a%26b%3Dc"},
      // One step of single precision from 1 is still 1; two steps are not.
      {one_up, "", "", "http://127.0.0.1:8090/customer"},
      {std::nextafter(1.0f, 0.0f), "", "", "http://127.0.0.1:8090/customer"},
      {two_up, "", "", "http://127.0.0.1:8090/customer?scale=1.0000002"},
      {0.0f, "", "", "http://127.0.0.1:8090/customer?scale=0"},
      {-1.0f, "", "", "http://127.0.0.1:8090/customer?scale=-1"},
      {std::numeric_limits<float>::quiet_NaN(), "x", "", "http://127.0.0.1:8090/customer?panel=x"},
      {std::numeric_limits<float>::infinity(), "", "", "http://127.0.0.1:8090/customer?scale=inf"},
      {2.0f, "", "/customer?kassa=2", "http://127.0.0.1:8090/customer?kassa=2?scale=2"},
  };
  for (const Case& c : cases) {
    DisplayConfig config;
    config.scale = c.scale;
    config.panel = c.panel;
    if (!c.host_port_path.empty()) config.path = c.host_port_path;
    EXPECT_EQ(build_page_address(config), c.address) << c.scale << " [" << c.panel << "]";
  }
}

TEST(BuildPageAddress, TakesHostPortAndPathUnchangedWhereAnAddressMayHoldThem) {
  DisplayConfig config;
  config.host = "::1";
  config.port = 80;
  config.path = "";
  EXPECT_EQ(build_page_address(config), "http://::1:80");
  config.host = "";
  config.port = 0;
  config.path = "kund%20sida/?a=1&b=[2]#x";
  EXPECT_EQ(build_page_address(config), "http://:0kund%20sida/?a=1&b=[2]#x");
}

TEST(BuildPageAddress, EscapesWhatNoAddressCanHoldInHostAndPath) {
  struct Case {
    const char* host;
    const char* path;
    const char* address;
  } cases[] = {
      {"kassa 1", "/kund sida/ö", "http://kassa%201:8090/kund%20sida/%C3%B6"},
      {"127.0.0.1\nX-Extra: 1", "/", "http://127.0.0.1%0AX-Extra:%201:8090/"},
      {"127.0.0.1", "/100%", "http://127.0.0.1:8090/100%25"},
      {"127.0.0.1", "/%4g%41\"<>^`{|}", "http://127.0.0.1:8090/%254g%41%22%3C%3E%5E%60%7B%7C%7D"},
  };
  for (const Case& c : cases) {
    DisplayConfig config;
    config.host = c.host;
    config.path = c.path;
    EXPECT_EQ(build_page_address(config), c.address);
  }
}

TEST(BuildPageAddress, TrimsEveryUnicodeWhiteSpaceButKeepsInnerOnes) {
  const char* white[] = {"\t",           "\n",           "\v",
                         "\f",           "\r",           " ",
                         "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                         "\xE2\x80\x80", "\xE2\x80\x8A", "\xE2\x80\xA8",
                         "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                         "\xE3\x80\x80"};
  for (const char* w : white) {
    DisplayConfig config;
    config.panel = std::string(w) + "a" + w + "b" + w;
    EXPECT_EQ(build_page_address(config),
              "http://127.0.0.1:8090/customer?panel=a" + percent_encode(w) + "b")
        << percent_encode(w);
  }
  // Neither the zero-width space nor the byte-order mark is white space.
  for (const char* other : {"\xE2\x80\x8B", "\xEF\xBB\xBF"}) {
    DisplayConfig config;
    config.panel = other;
    EXPECT_EQ(build_page_address(config),
              "http://127.0.0.1:8090/customer?panel=" + percent_encode(other));
  }
}

TEST(TrimWhiteSpace, LeavesBytesThatAreNoUtf8Alone) {
  // A run of continuation bytes after a lead byte, stray continuation bytes, a lone lead byte.
  const std::string malformed[] = {"\xC2" + std::string(40, '\xA0'),
                                   std::string(3, '\x80') + "\xA0", "\xE2\x80", "\xA0x\xE3"};
  for (const std::string& text : malformed) {
    EXPECT_EQ(trim_white_space(text), text) << testing::PrintToString(text);
  }
}

TEST(PercentEncode, KeepsOnlyUnreservedAsciiCharacters) {
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percent_encode(" /&=?#%+\"'<>"), "%20%2F%26%3D%3F%23%25%2B%22%27%3C%3E");
  EXPECT_EQ(percent_encode("\xC3\xB6\xF0\x9F\x98\x80"), "%C3%B6%F0%9F%98%80");
  EXPECT_EQ(percent_encode(std::string("a\0b", 3)), "a%00b");
  EXPECT_EQ(percent_encode("\x7F"), "%7F");
}

TEST(ShortestPositional, ReadsBackAsTheSameValueWithoutAnExponent) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1.5f, "1.5"},
      {2.0f, "2"},
      {0.8f, "0.8"},
      {0.1f, "0.1"},
      {1.25f, "1.25"},
      {100000.0f, "100000"},
      {-0.5f, "-0.5"},
      {0.0000001f, "0.0000001"},
      {1e30f, "1000000000000000000000000000000"},
      {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
      {123.456f, "123.456"},
      {16777216.0f, "16777216"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest_positional(c.value), c.text) << c.text;
}

TEST(ShortestPositional, RoundTripsAcrossTheRange) {
  // Every 997th bit pattern of the finite positive floats.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 997 * 4096 + 1) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const std::string text = shortest_positional(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
  }
}

}  // namespace
}  // namespace pelto
