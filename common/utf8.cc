#include "common/utf8.h"

#include <cstdint>

namespace pelto {

namespace {

constexpr Utf8Character kIllFormed = {0xFFFD, 0};

}  // namespace

Utf8Character first_character(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
  auto continued = [&](size_t length) {
    if (text.size() < length) return false;
    for (size_t i = 1; i < length; ++i) {
      if (!is_continuation_byte(text[i])) return false;
    }
    return true;
  };
  auto decoded = [&](size_t length) {
    char32_t value = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    return Utf8Character{value, length};
  };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xC2) return kIllFormed;  // a continuation byte, or an overlong two-byte form
  if (lead < 0xE0) return continued(2) ? decoded(2) : kIllFormed;
  if (lead < 0xF0) {
    if (!continued(3)) return kIllFormed;
    if (lead == 0xE0 && byte(1) < 0xA0) return kIllFormed;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return kIllFormed;  // surrogate
    return decoded(3);
  }
  if (lead < 0xF5) {
    if (!continued(4)) return kIllFormed;
    if (lead == 0xF0 && byte(1) < 0x90) return kIllFormed;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return kIllFormed;  // above U+10FFFF
    return decoded(4);
  }
  return kIllFormed;
}

Utf8Character last_character(std::string_view text) {
  size_t start = text.size() - 1;
  while (start > 0 && is_continuation_byte(text[start])) --start;
  const Utf8Character character = first_character(text.substr(start));
  return character.length == text.size() - start ? character : kIllFormed;
}

void append_utf8(std::string& text, char32_t code_point) {
  auto byte = [&](unsigned bits) { text += static_cast<char>(bits); };
  if (code_point < 0x80) return byte(code_point);
  if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
  } else {
    if (code_point < 0x10000) {
      byte(0xE0 | (code_point >> 12));
    } else {
      byte(0xF0 | (code_point >> 18));
      byte(0x80 | ((code_point >> 12) & 0x3F));
    }
    byte(0x80 | ((code_point >> 6) & 0x3F));
  }
  byte(0x80 | (code_point & 0x3F));
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t n = first_character(bytes).length;
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string with_replacement_characters(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    size_t n = first_character(bytes).length;
    if (n == 0) {
      text += "\xEF\xBF\xBD";
      n = 1;
    } else {
      text.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return text;
}

std::string_view utf8_head(std::string_view text, size_t most) {
  if (text.size() <= most) return text;
  size_t cut = most;
  while (cut > 0 && is_continuation_byte(text[cut])) --cut;
  return text.substr(0, cut);
}

std::string_view utf8_tail(std::string_view text, size_t most) {
  if (text.size() <= most) return text;
  size_t cut = text.size() - most;
  while (cut < text.size() && is_continuation_byte(text[cut])) ++cut;
  return text.substr(cut);
}

size_t character_count(std::string_view text) {
  size_t count = 0;
  for (char byte : text) {
    if (!is_continuation_byte(byte)) ++count;
  }
  return count;
}

size_t utf16_length(std::string_view text) {
  size_t units = 0;
  for (char byte : text) {
    if (!is_continuation_byte(byte)) ++units;               // each character's first byte
    if (static_cast<unsigned char>(byte) >= 0xF0) ++units;  // four bytes, two units in UTF-16
  }
  return units;
}

}  // namespace pelto
