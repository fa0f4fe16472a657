// The address of the till web server's customer page, with the settings the page takes as
// query parameters.
#pragma once

#include <string>
#include <string_view>

#include "display/config/display_config.h"

namespace pelto {

// "http://{host}:{port}{path}", then "scale=" when `scale` is not 1 and "panel=" when `panel`
// holds more than white space, the first after "?" and the second after "&". Host and path go
// in unchanged where they hold what an address may hold (see escape_outside_address).
std::string build_page_address(const DisplayConfig& config);

// Every UTF-8 byte except ASCII letters, digits and "-._~" as "%XX".
std::string percent_encode(std::string_view text);

// The text with every byte that an address cannot hold as "%XX": blanks, control characters,
// quotes, bytes of non-ASCII characters, and a "%" that starts no escape. Letters, digits,
// "-._~", the delimiters ":/?#[]@!$&'()*+,;=" and well-formed escapes stay as they are.
std::string escape_outside_address(std::string_view text);

// The shortest text that reads back as the same single-precision value, never with an
// exponent: 2, 0.1, 100000, 0.0000001, -0.5, inf.
std::string shortest_positional(float value);

// The text without Unicode White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace pelto
