// Fuzz target: reading display.json, for any file content.
//
// Holds: loading gives a configuration only for valid JSON, or a message in its "{}: {}" form
// with the path first; a fault in the text ends in "at line N column M" with N and M inside the
// content.
#include <cstdint>
#include <string>

#include "common/fuzz_json.h"
#include "common/fuzz_support.h"
#include "common/json_reader.h"
#include "display/config/load_display_config.h"

using namespace pelto;
using pelto::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string path = "/etc/kassa/kund.json";
  ConfigFiles files;
  files.program_folder = "/opt/pelto/bin";
  files.exists = [](const std::string&) { return true; };
  files.read = [&](const std::string& wanted) -> Result<std::optional<std::string>> {
    check(wanted == path, "read another file than the one named", wanted);
    return std::optional<std::string>(content);
  };

  const Result<LoadedDisplayConfig> loaded = load_display_config(path, files);
  if (loaded) {
    check(fuzz::well_formed_json(content), "a configuration from text that is not JSON", content);
    check(loaded->name == "kund", "configuration name", loaded->name);
    return 0;
  }
  const std::string& message = loaded.error();
  check(message.starts_with(path + ": "), "message without the path in front", message);
  const std::string description = message.substr(path.size() + 2);
  if (description == "stream did not contain valid UTF-8") return 0;
  if (description == "filen är sparad som UTF-16 - spara den som UTF-8 utan BOM") {
    check(is_utf16_text(content), "UTF-16 named for a text that is not", content);
    return 0;
  }
  fuzz::check_fault_position(description, content);
  return 0;
}
