// The few facts about the running system and the few effects that the display needs.
// Implemented in win32/ and posix/ (with the message box in qt/).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "configuration_name.h"
#include "result.h"

namespace pelto {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr PathStyle kPathStyle = PathStyle::windows;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr PathStyle kPathStyle = PathStyle::posix;
#endif

// UTF-8 value of an environment variable, or nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// The folder that holds the running program, or nothing when the system cannot tell.
std::optional<std::string> program_folder();

// Whether the path names any kind of entry.
bool path_exists(const std::string& path);

// The whole content of a file, nothing when the file (or a folder on its path) does not exist,
// or "{} (os error {})" with the system's text and code.
Result<std::optional<std::string>> read_file_if_present(const std::string& path);

// The system's folder for temporary files.
std::string temporary_folder();

// Creates the folder and every missing folder above it; failures are left to show later.
void create_folders(const std::string& path);

// Appends text to the file, creating it; failures are ignored.
void append_to_file(const std::string& path, const std::string& text);

// Missing or broken standard streams are ignored.
void write_standard_output(const std::string& text);
void write_standard_error(const std::string& text);

// Shows the error box (caption "PELTO") and waits until it is dismissed; without a desktop to
// show it on, returns at once.
void show_error_box(const std::string& text);

// Ends the process at once, standard output flushed first.
[[noreturn]] void end_process(int code);

}  // namespace pelto
