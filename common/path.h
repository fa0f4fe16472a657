// Paths as text, by the rules of either system, so that the Windows rules are checked on Linux
// too. Nothing here touches the file system.
#pragma once

#include <optional>
#include <string>

namespace pelto {

enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::posix;
#endif

// "\" for Windows paths, "/" for POSIX ones: the separator this kit writes.
char path_separator(PathStyle style = kNativePathStyle);

// Windows takes "/" as well as "\"; a backslash is an ordinary character in a POSIX name.
bool is_path_separator(char c, PathStyle style = kNativePathStyle);

// `folder` and `name` with one separator between them (none added when `folder` already ends in
// one, and none at all when `folder` is empty).
std::string join_path(const std::string& folder, const std::string& name,
                      PathStyle style = kNativePathStyle);

// Everything before the last separator of `path`, a root ("/", "C:\") kept whole; nothing when
// the path has no folder part.
std::optional<std::string> parent_folder(const std::string& path,
                                         PathStyle style = kNativePathStyle);

// What comes before the first folder or file name of a Windows path: the drive ("C:") or a
// network path's server and share ("\\server\share", "\\?\C:"); empty when it has neither.
std::string windows_root(const std::string& path);

// Whether `path` names the same place from any working folder: "/..." for POSIX; "X:\...",
// "X:/..." and "\\server\share\..." for Windows.
bool is_absolute_path(const std::string& path, PathStyle style = kNativePathStyle);

// `path` taken against `working_folder`: unchanged when absolute, else joined to it. On Windows
// a path rooted on the current drive ("\PD") gets the working folder's drive or share, and one
// relative to a drive ("D:PD") the working folder when it is on that drive, else the drive's
// root.
std::string absolute_path(const std::string& path, const std::string& working_folder,
                          PathStyle style = kNativePathStyle);

}  // namespace pelto
