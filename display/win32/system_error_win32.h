// The system's own description of an error code.
#pragma once

#include <windows.h>

#include <string>

namespace pelto {

// "{} (os error {})": FormatMessageW's text, its trailing line break trimmed, and the code.
std::string system_error_text(DWORD code);

}  // namespace pelto
