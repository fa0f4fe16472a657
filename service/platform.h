// The few facts about the running system that the portable logic needs. Implemented in
// win32/platform_win32.cc and posix/platform_posix.cc.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace pelto {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
using NativeFile = void*;  // HANDLE
#else
inline constexpr char kPathSeparator = '/';
using NativeFile = int;
#endif

// Writes the whole text to an open file, stopping at the first error (which is not reported:
// every caller goes on without the text).
void write_all(NativeFile file, std::string_view text);

// UTF-8 value of an environment variable, or nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// Full path of the running program, or nothing when the system cannot tell.
std::optional<std::string> own_program_path();

// The command-line arguments as UTF-8 texts, program name first.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The whole content of a file, or "{} (os error {})" with the system's text and code.
Result<std::string> read_file(const std::string& path);

// Writes text to standard error; a missing or broken stream is ignored.
void write_standard_error(const std::string& text);

// The system's description of an error code in the form "{} (os error {})".
std::string system_error_text(std::uint32_t code);

// The current time in the machine's time zone.
std::tm local_time_now();

}  // namespace pelto
