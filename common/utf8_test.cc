#include "common/utf8.h"

#include <gtest/gtest.h>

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
  }
}

TEST(Utf8, ReplacementKeepsTheWellFormedCharactersAroundAFault) {
  EXPECT_EQ(with_replacement_characters("k\xC3\xA4r\xFFna\xC3\x28"),
            "k\xC3\xA4r\xEF\xBF\xBDna\xEF\xBF\xBD(");
}

}  // namespace
}  // namespace pelto
