/*
 * Decides from the ancestry whether a host would start itself again, and builds the list of hosts
 * for its child. self_start_fault looks at the host directly above first, then at the names in the
 * joined list; hosts_for_child appends this entry, so that a host further down can make the same
 * check.
 */
#include "service/self_start.h"

#include "service/service_table.h"

namespace pelto {

namespace {

// An empty list counts as unset: with hosts "" and service "a" the result is "a".
std::optional<std::string> hosts_above(const HostAncestry& ancestry) {
  if (ancestry.hosts && !ancestry.hosts->empty()) return ancestry.hosts;
  return ancestry.service;
}

bool among(const std::string& name, const std::string& joined) {
  size_t start = 0;
  for (;;) {
    const size_t end = joined.find('/', start);
    // Whole names are compared, so "kassa" is not found in "xkassa/kassa2"; the last name has no
    // slash after it and runs to the end.
    if (joined.compare(start, end == std::string::npos ? std::string::npos : end - start, name) ==
        0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string refusal(const std::string& entry_name, const std::string& how,
                    const std::string& variable, const std::string& value) {
  return entry_name + ": the entry starts itself: this host runs " + how + " a host of " +
         entry_name + " (" + variable + "=" + value +
         "), and its own program would be one more host, without end";
}

}  // namespace

std::optional<std::string> self_start_fault(const std::string& entry_name,
                                            const HostAncestry& ancestry) {
  // An unset optional equals no string, so a host started by no other passes.
  if (ancestry.service == entry_name) {
    return refusal(entry_name, "as the program of", kServiceVariable, entry_name);
  }
  if (ancestry.hosts && among(entry_name, *ancestry.hosts)) {
    return refusal(entry_name, "under", kHostsVariable, *ancestry.hosts);
  }
  return std::nullopt;
}

std::string hosts_for_child(const std::string& entry_name, const HostAncestry& ancestry) {
  const std::optional<std::string> above = hosts_above(ancestry);
  return above && !above->empty() ? *above + "/" + entry_name : entry_name;
}

}  // namespace pelto
