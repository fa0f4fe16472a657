#include "display/page/page_address.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/utf8.h"

namespace pelto {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

// A malformed sequence (which a configuration never holds, being read as valid UTF-8) counts as
// U+FFFD, which is no white space, and ends the trimming; so does a character that stray
// continuation bytes follow, as they would at the end.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character first = first_character(text);
    if (!is_white_space(first.code_point)) break;
    if (first.length < text.size() && is_continuation_byte(text[first.length])) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    const Utf8Character last = last_character(text);
    if (!is_white_space(last.code_point)) break;
    text.remove_suffix(last.length);
  }
  return text;
}

namespace {

bool is_unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void append_escape(std::string& text, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  text += '%';
  text += kHex[byte >> 4];
  text += kHex[byte & 0x0F];
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string encoded;
  for (char c : text) {
    if (is_unreserved(c)) {
      encoded += c;
    } else {
      append_escape(encoded, c);
    }
  }
  return encoded;
}

std::string escape_outside_address(std::string_view text) {
  static constexpr std::string_view kReserved = ":/?#[]@!$&'()*+,;=";
  std::string escaped;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool starts_escape =
        c == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2]);
    if (is_unreserved(c) || kReserved.find(c) != std::string_view::npos || starts_escape) {
      escaped += c;
    } else {
      append_escape(escaped, c);
    }
  }
  return escaped;
}

std::string shortest_positional(float value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (std::isnan(value)) return "NaN";
  // The shortest round-trip digits come in scientific form, d.ddde±x; spell them out.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  std::string text;
  if (scientific.front() == '-') {
    text += '-';
    scientific.remove_prefix(1);
  }
  const size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  const int count = static_cast<int>(digits.size());
  if (exponent >= count - 1) {
    text += digits + std::string(static_cast<size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    text += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
            digits.substr(static_cast<size_t>(exponent) + 1);
  } else {
    text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return text;
}

std::string build_page_address(const DisplayConfig& config) {
  // Host and path as written, but never a byte that an address cannot hold: the printed address
  // stays one line, and the web view gets what it would have sent anyway.
  std::string address = "http://" + escape_outside_address(config.host) + ":" +
                        std::to_string(config.port) + escape_outside_address(config.path);
  char separator = '?';
  // Values within a rounding step of 1 are 1; NaN compares false and adds nothing.
  if (std::fabs(config.scale - 1.0f) > std::numeric_limits<float>::epsilon()) {
    address += separator;
    address += "scale=" + shortest_positional(config.scale);
    separator = '&';
  }
  const std::string_view panel = trim_white_space(config.panel);
  if (!panel.empty()) {
    address += separator;
    address += "panel=" + percent_encode(panel);
  }
  return address;
}

}  // namespace pelto
