// UTF-8 inside both programs, UTF-16 at every Windows call.
#pragma once

#include <string>
#include <string_view>

namespace pelto {

std::wstring to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace pelto
