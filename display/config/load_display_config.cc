#include "display/config/load_display_config.h"

#include <new>

#include "common/json_reader.h"
#include "common/path.h"
#include "common/utf8.h"

namespace pelto {

namespace {

std::string chosen_file(const std::optional<std::string>& config_path, const ConfigFiles& files) {
  const std::string kFileName = "display.json";
  if (config_path) return *config_path;
  if (files.program_folder) {
    std::string beside_program = join_path(*files.program_folder, kFileName, files.style);
    if (files.exists(beside_program)) return beside_program;
  }
  return kFileName;
}

}  // namespace

Result<LoadedDisplayConfig> load_display_config(const std::optional<std::string>& config_path,
                                                const ConfigFiles& files) {
  LoadedDisplayConfig loaded{DisplayConfig{}, configuration_name(config_path, files.style)};
  const std::string path = chosen_file(config_path, files);
  try {
    Result<std::optional<std::string>> content = files.read(path);
    if (!content) return Failure{path + ": " + content.error()};
    if (!content.value()) return loaded;
    const std::string& text = *content.value();
    // Notepad's "UTF-16" and PowerShell 5.1's ">" write such a file; UTF-8 with its mark is
    // refused by the reader at its first character.
    if (is_utf16_text(text)) {
      return Failure{path + ": filen är sparad som UTF-16 - spara den som UTF-8 utan BOM"};
    }
    if (!is_valid_utf8(text)) return Failure{path + ": stream did not contain valid UTF-8"};
    Result<DisplayConfig> config = parse_display_config(text);
    if (!config) return Failure{path + ": " + config.error()};
    loaded.config = std::move(config.value());
    return loaded;
  } catch (const std::bad_alloc&) {
    // A file far too large for the memory left still ends in the one fatal report.
    return Failure{path + ": not enough memory to read the file"};
  }
}

}  // namespace pelto
