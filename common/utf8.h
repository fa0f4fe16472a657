// UTF-8 checks for text that comes from files and from the system, and the few operations on
// characters that the programs need: where one starts, its code point, a cut between two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

bool is_valid_utf8(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string with_replacement_characters(std::string_view bytes);

// A byte that continues a character (10xxxxxx) rather than starting one.
constexpr bool is_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// One character decoded: its code point and its length in bytes. An ill-formed sequence (a
// stray or missing continuation, an overlong form, a surrogate, a value above U+10FFFF) has
// length 0 and counts as U+FFFD.
struct Utf8Character {
  char32_t code_point;
  std::size_t length;
};

// The character at the start of `text`, and the one at its end (which starts at the last byte
// that is no continuation byte); text must not be empty.
Utf8Character first_character(std::string_view text);
Utf8Character last_character(std::string_view text);

// `code_point` (a Unicode scalar value) appended to `text` in UTF-8.
void append_utf8(std::string& text, char32_t code_point);

// The longest start of `text`, and the longest end, at most `most` bytes long that splits no
// character: a message quotes a long value by one of them.
std::string_view utf8_head(std::string_view text, std::size_t most);
std::string_view utf8_tail(std::string_view text, std::size_t most);

// The characters of `text`, counted by the bytes that start one (a stray lead byte counts, a
// stray continuation byte does not): the column a reader sees.
std::size_t character_count(std::string_view text);

// The length of `text` in UTF-16 code units, the unit Windows counts paths and command lines
// in: one for each character, two beyond U+FFFF (a lead byte from F0 on), counted as above.
std::size_t utf16_length(std::string_view text);

}  // namespace pelto
