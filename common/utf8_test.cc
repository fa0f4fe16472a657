#include "common/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pelto {
namespace {

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
    text += ' ';
  }
  return text;
}

const std::vector<std::string> kWellFormed = {
    "",
    "kassa.exe --port 8080",
    "k\xC3\xA4rna",          // ä
    "\xE2\x82\xAC",          // U+20AC
    "\xED\x9F\xBF",          // U+D7FF, just below the surrogates
    "\xEE\x80\x80",          // U+E000, just above them
    "\xEF\xBF\xBF",          // U+FFFF
    "\xF0\x90\x80\x80",      // U+10000
    "\xF4\x8F\xBF\xBF",      // U+10FFFF, the last code point
    std::string("a\0b", 3),  // NUL is a character like any other
};

// Each between two well-formed letters, so that a sequence length running past the fault shows.
const std::vector<std::string> kIllFormed = {
    "\x80",              // continuation without a lead
    "\xBF",              // ditto
    "\xC0\x80",          // overlong NUL
    "\xC1\xBF",          // overlong
    "\xE0\x80\x80",      // overlong
    "\xE0\x9F\xBF",      // overlong, just below U+0800
    "\xED\xA0\x80",      // surrogate U+D800
    "\xED\xBF\xBF",      // surrogate U+DFFF
    "\xF0\x80\x80\x80",  // overlong
    "\xF0\x8F\xBF\xBF",  // overlong, just below U+10000
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF5\x80\x80\x80",  // lead byte beyond the range
    "\xFF",
    "\xC3",          // truncated
    "\xE2\x82",      // truncated
    "\xF0\x9F\x98",  // truncated
    "\xC3\x28",      // lead followed by a non-continuation
};

TEST(Utf8, WellFormedTextPassesUnchanged) {
  for (const std::string& text : kWellFormed) {
    EXPECT_TRUE(is_valid_utf8(text)) << hex(text);
    EXPECT_EQ(with_replacement_characters(text), text) << hex(text);
  }
}

TEST(Utf8, IllFormedSequencesAreFoundAndReplaced) {
  for (const std::string& fault : kIllFormed) {
    const std::string text = "a" + fault + "z";
    EXPECT_FALSE(is_valid_utf8(text)) << hex(text);
    const std::string replaced = with_replacement_characters(text);
    EXPECT_TRUE(is_valid_utf8(replaced)) << hex(text);
    EXPECT_NE(replaced.find("\xEF\xBF\xBD"), std::string::npos) << hex(text);
    EXPECT_EQ(replaced.front(), 'a') << hex(text);
    EXPECT_EQ(replaced.back(), 'z') << hex(text);
    const Utf8Character first = first_character(fault + "z");
    EXPECT_EQ(first.length, 0u) << hex(fault);
    EXPECT_EQ(first.code_point, U'\uFFFD') << hex(fault);
  }
}

TEST(Utf8, ReplacementKeepsTheWellFormedCharactersAroundAFault) {
  EXPECT_EQ(with_replacement_characters("k\xC3\xA4r\xFFna\xC3\x28"),
            "k\xC3\xA4r\xEF\xBF\xBDna\xEF\xBF\xBD(");
}

// Each code point at the edges of the encoded lengths, as UTF-8 writes it and reads it back.
TEST(Utf8, CodePointsAreDecodedAndEncodedAtEveryLength) {
  struct Case {
    char32_t code_point;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE4, "\xC3\xA4"},  // ä
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    const Utf8Character first = first_character(c.bytes + "z");
    EXPECT_EQ(first.code_point, c.code_point) << hex(c.bytes);
    EXPECT_EQ(first.length, c.bytes.size()) << hex(c.bytes);
    const Utf8Character last = last_character("a" + c.bytes);
    EXPECT_EQ(last.code_point, c.code_point) << hex(c.bytes);
    EXPECT_EQ(last.length, c.bytes.size()) << hex(c.bytes);
    std::string written = "a";
    append_utf8(written, c.code_point);
    EXPECT_EQ(written, "a" + c.bytes) << hex(c.bytes);
  }
}

// The last character starts at the last byte that starts one; what follows it must complete it.
TEST(Utf8, TheLastCharacterIsWholeOrIllFormed) {
  struct Case {
    std::string text;
    char32_t code_point;
    size_t length;
  };
  const std::vector<Case> cases = {
      {"z", U'z', 1},
      {"k\xC3\xA4", 0xE4, 2},
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"a\xC3", 0xFFFD, 0},          // cut after its lead byte
      {"a\xF0\x9F\x98", 0xFFFD, 0},  // cut after three of four bytes
      {"\xC3\xA4\xA4", 0xFFFD, 0},   // one continuation byte too many
      {"\x80\x80", 0xFFFD, 0},       // no lead byte at all
      {"a\xED\xA0\x80", 0xFFFD, 0},  // a surrogate
      {"a\xE0\x80\xA0", 0xFFFD, 0},  // overlong
  };
  for (const Case& c : cases) {
    const Utf8Character last = last_character(c.text);
    EXPECT_EQ(last.code_point, c.code_point) << hex(c.text);
    EXPECT_EQ(last.length, c.length) << hex(c.text);
  }
}

// A cut at every byte of a text of characters one to four bytes long: the head keeps the
// characters that end at or before the cut, the tail those that start at or after it.
TEST(Utf8, CutsFallBetweenCharactersAtEveryByte) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
  const std::vector<size_t> starts = {0, 1, 3, 6, 10, 11};
  for (size_t most = 0; most <= text.size() + 1; ++most) {
    size_t head = 0;
    for (size_t start : starts) {
      if (start <= most) head = start;
    }
    EXPECT_EQ(utf8_head(text, most), text.substr(0, head)) << most;
    size_t tail = text.size();
    for (size_t start : starts) {
      if (text.size() - start <= most) tail = std::min(tail, start);
    }
    EXPECT_EQ(utf8_tail(text, most), text.substr(tail)) << most;
  }
}

TEST(Utf8, CountsCharactersAndUtf16Units) {
  struct Case {
    std::string text;
    size_t characters;
    size_t utf16_units;
  };
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"kassa", 5, 5},
      {"k\xC3\xA4rna", 5, 5},
      {"\xE2\x82\xAC!", 2, 2},
      {"\xF0\x9F\x98\x80!", 2, 3},  // beyond U+FFFF: a surrogate pair
      {"\xC3z\x80", 2, 2},          // a stray lead byte counts, a stray continuation not
  };
  for (const Case& c : cases) {
    EXPECT_EQ(character_count(c.text), c.characters) << hex(c.text);
    EXPECT_EQ(utf16_length(c.text), c.utf16_units) << hex(c.text);
  }
}

}  // namespace
}  // namespace pelto
