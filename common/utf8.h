// UTF-8 checks for text that comes from files and from the system.
#pragma once

#include <string>
#include <string_view>

namespace pelto {

bool is_valid_utf8(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string with_replacement_characters(std::string_view bytes);

}  // namespace pelto
