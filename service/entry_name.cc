/*
 * Decides whether an entry name can be used as a log file name and returns the first reason
 * against it, or nothing. The checks for both path styles come first, then POSIX names are
 * accepted and Windows names go on to the character and device checks. The order decides which
 * message is given: "C:\x" on Windows is refused for its separator, not for its colon.
 */
#include "service/entry_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pelto {

namespace {

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past a shorter `b`. The casts are needed because std::toupper is undefined for negative values
// other than EOF.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Windows reads a name as a device when the part before its first dot, trailing blanks
// dropped, is one of these ("nul.txt" and "NUL .tar.gz" are NUL).
std::optional<std::string_view> device_name(std::string_view name) {
  // Without a dot, find gives npos and substr keeps the whole name. A name such as ".con" leaves
  // an empty stem, which matches no device.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static const auto kDevices = [] {
    // Four plain names, then ten digits and three superscripts for each of two ports: 30 in all. A
    // further name needs a larger size here, or the writes through `next` run past the end.
    std::array<std::string, 4 + 2 * 13> devices{"CON", "PRN", "AUX", "NUL"};
    size_t next = 4;
    for (const char* port : {"COM", "LPT"}) {
      for (char digit = '0'; digit <= '9'; ++digit) devices[next++] = std::string(port) + digit;
      for (const char* superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
        devices[next++] = std::string(port) + superscript;
    }
    return devices;
  }();
  for (const std::string& device : kDevices) {
    // The result is a view into `name`, in the caller's spelling, so it must not outlive that
    // text.
    if (equal_ignoring_case(stem, device)) return stem;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> entry_name_fault(std::string_view name, PathStyle style) {
  const bool windows = style == PathStyle::windows;
  // Nothing before ".log": a hidden file that no entry name names.
  if (name.empty()) return "the entry name is empty";
  if (name.find('\0') != std::string_view::npos) return "the entry name holds a nul character";
  if (std::any_of(name.begin(), name.end(), [&](char c) { return is_path_separator(c, style); })) {
    return "the entry name holds a path separator, which would place the log outside the logs "
           "folder";
  }
  if (name == "." || name == "..") return "the entry name " + std::string(name) + " names a folder";
  if (!windows) return std::nullopt;
  if (size_t found = name.find_first_of("<>:\"|?*"); found != std::string_view::npos) {
    return "the entry name holds \"" + std::string(1, name[found]) +
           "\", which a Windows file name cannot hold";
  }
  // Without the cast, a signed char above 0x7F would be negative and count as a control character,
  // which would refuse "åäö".
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return "the entry name holds a control character, which a Windows file name cannot hold";
  }
  if (std::optional<std::string_view> device = device_name(name)) {
    return "the entry name is the Windows device name " + std::string(*device) +
           ", which opens the device instead of a file";
  }
  return std::nullopt;
}

}  // namespace pelto
