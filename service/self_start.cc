#include "service/self_start.h"

#include "service/service_table.h"

namespace pelto {

std::optional<std::string> self_start_fault(const std::string& entry_name,
                                            const std::optional<std::string>& started_for) {
  if (started_for != entry_name) return std::nullopt;
  return entry_name + ": the entry starts itself: this host runs as the program of a host of " +
         entry_name + " (" + kServiceVariable + "=" + entry_name +
         "), and its own program would be one more host, without end";
}

}  // namespace pelto
