// Fuzz target: the placeholder expansion. Input: the text, the program folder and the data
// folder, separated by NUL bytes.
//
// Holds: a text without placeholders comes back unchanged; with folders that cannot form a
// placeholder with the text around them no placeholder is left and the length grows by exactly what
// the folders add; valid UTF-8 stays valid UTF-8 whatever bytes the folders hold.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/fuzz_support.h"
#include "common/utf8.h"
#include "service/service_table.h"

using namespace pelto;
using pelto::fuzz::check;

namespace {

std::size_t occurrences(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + word.size()))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::split_input(data, size, 3);
  const std::string& text = parts[0];
  const Folders folders{parts[2], parts[1]};
  const std::string expanded = expand_placeholders(text, folders);

  if (text.find("{bin}") == std::string::npos && text.find("{data}") == std::string::npos) {
    check(expanded == text, "a text without placeholders changed", expanded);
  }
  if (is_valid_utf8(text))
    check(is_valid_utf8(expanded), "invalid UTF-8 from valid text", expanded);

  // Folders that can neither form a placeholder with the text around them ("{b" + "in" + "}",
  // or an empty one joining "{bi" and "n}") nor hold one: not empty, no braces, and no letter of
  // a placeholder at either end.
  const auto plain = [](const std::string& folder) {
    constexpr std::string_view kPlaceholderCharacters = "{}abdint";
    return !folder.empty() && is_valid_utf8(folder) &&
           folder.find_first_of("{}") == std::string::npos &&
           kPlaceholderCharacters.find(folder.front()) == std::string_view::npos &&
           kPlaceholderCharacters.find(folder.back()) == std::string_view::npos;
  };
  const bool plain_folders = plain(folders.program) && plain(folders.data);
  if (plain_folders) {
    check(
        expanded.find("{bin}") == std::string::npos && expanded.find("{data}") == std::string::npos,
        "a placeholder left", expanded);
    const std::size_t bins = occurrences(text, "{bin}");
    const std::size_t datas = occurrences(text, "{data}");
    check(expanded.size() + 5 * bins + 6 * datas ==
              text.size() + bins * folders.program.size() + datas * folders.data.size(),
          "the length is not what the folders add", expanded);
  }
  return 0;
}
