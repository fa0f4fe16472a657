// An entry whose program is the host for that same entry (directly, or through other entries
// whose programs are hosts) would start a host, which starts a host, without end. Each child
// learns from its environment which hosts it runs under, so a host can tell.
#pragma once

#include <optional>
#include <string>

namespace pelto {

// The entry names of the hosts above a host's child, outermost first, joined with "/" (which no
// entry name holds).
inline constexpr const char* kHostsVariable = "PELTO_SERVICE_HOSTS";

// What a host's own environment says about the hosts above it: PELTO_SERVICE and
// PELTO_SERVICE_HOSTS, nothing where unset.
struct HostAncestry {
  std::optional<std::string> service;
  std::optional<std::string> hosts;
};

// Why the host for `entry_name` must not start its program: a host of the same entry runs above
// it. Nothing when it may: started by no host, or only by hosts of other entries.
std::optional<std::string> self_start_fault(const std::string& entry_name,
                                            const HostAncestry& ancestry);

// PELTO_SERVICE_HOSTS for the child of the host for `entry_name`: the hosts above this one, then
// this one. A host started by a host that sets only PELTO_SERVICE counts that one above it.
std::string hosts_for_child(const std::string& entry_name, const HostAncestry& ancestry);

}  // namespace pelto
