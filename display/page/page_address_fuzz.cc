// Fuzz target: the page address from any configuration, and percent_encode. Input: host, port,
// path, scale and panel, separated by NUL bytes; the port and the scale are read as decimal text
// (any bytes the fuzzer makes of them still give a value).
//
// Holds: the address starts with "http://" and holds only the characters an address may hold,
// with every "%" starting a well-formed escape; a scale parameter is there exactly when the scale
// is a number other than 1, and reads back as the same value; the panel parameter is last when
// there is one and decodes back to the trimmed panel; percent_encode gives only unreserved
// characters and escapes, and decodes back to its input.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "common/fuzz_support.h"
#include "display/page/page_address.h"

using namespace pelto;
using pelto::fuzz::check;

namespace {

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool is_upper_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool is_hex(char c) {
  return is_upper_hex(c) || (c >= 'a' && c <= 'f');
}

int hex_value(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The bytes that `encoded` stands for; fails the run when it holds anything but unreserved
// characters and upper-case escapes.
std::string decode_strictly(std::string_view encoded) {
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      check(i + 2 < encoded.size() && is_upper_hex(encoded[i + 1]) && is_upper_hex(encoded[i + 2]),
            "a malformed escape", encoded);
      decoded += static_cast<char>(hex_value(encoded[i + 1]) * 16 + hex_value(encoded[i + 2]));
      i += 2;
    } else {
      check(is_unreserved(encoded[i]), "a reserved character left unencoded", encoded);
      decoded += encoded[i];
    }
  }
  return decoded;
}

float scale_from(const std::string& text) {
  // A few values matter more than any others: 1, its neighbours, and the values that are no number.
  if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (text == "next") return std::nextafter(1.0f, 2.0f);
  if (text == "previous") return std::nextafter(1.0f, 0.0f);
  return std::strtof(text.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::split_input(data, size, 5);
  DisplayConfig config;
  config.host = parts[0];
  config.port = static_cast<std::uint16_t>(std::strtoul(parts[1].c_str(), nullptr, 10));
  config.path = parts[2];
  config.scale = scale_from(parts[3]);
  config.panel = parts[4];

  const std::string address = build_page_address(config);
  check(address.starts_with("http://"), "the address does not start with http://", address);
  static constexpr std::string_view kDelimiters = ":/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == '%') {
      check(i + 2 < address.size() && is_hex(address[i + 1]) && is_hex(address[i + 2]),
            "a % that starts no escape", address);
    } else {
      check(is_unreserved(c) || kDelimiters.find(c) != std::string_view::npos,
            "a byte that no address may hold", address);
    }
  }

  const bool scaled = std::fabs(config.scale - 1.0f) > std::numeric_limits<float>::epsilon();
  const std::string_view panel = trim_white_space(config.panel);
  std::string tail;
  if (scaled) tail += "scale=" + shortest_positional(config.scale);
  if (!panel.empty()) tail += std::string(scaled ? "&" : "") + "panel=" + percent_encode(panel);
  if (!tail.empty()) {
    check(address.size() > tail.size() && address.ends_with(tail) &&
              address[address.size() - tail.size() - 1] == '?',
          "the parameters are not the address's end", address);
  }
  if (scaled) {
    const std::string text = shortest_positional(config.scale);
    check(text.find_first_of("eE") == std::string::npos, "a scale with an exponent", text);
    const float back = std::strtof(text.c_str(), nullptr);
    check(back == config.scale, "the scale does not read back", text);
  }
  if (!panel.empty()) check(decode_strictly(percent_encode(panel)) == panel, "panel round trip");
  for (const std::string& text : parts) {
    check(decode_strictly(percent_encode(text)) == text, "percent_encode round trip", text);
  }
  return 0;
}
