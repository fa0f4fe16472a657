#include "common/environment.h"

#include "common/path.h"
#include "common/system.h"

namespace pelto {

std::optional<std::string> folder_from_environment(const std::string& name) {
  std::optional<std::string> value = environment_variable(name);
  if (!value || value->empty()) return std::nullopt;
  if (is_absolute_path(*value)) return value;
  const std::optional<std::string> working = current_folder();
  if (!working) return value;
  return absolute_path(*value, *working);
}

}  // namespace pelto
