// An entry whose program is the host for that same entry would start a host, which starts a
// host, without end. Each child learns its entry from PELTO_SERVICE, so a host can tell.
#pragma once

#include <optional>
#include <string>

namespace pelto {

// Why the host for `entry_name` must not start its program, given the host's own PELTO_SERVICE
// (`started_for`, nothing when unset): a host of the same entry started this one. Nothing when
// it may: a host started by another entry's host, or by no host.
std::optional<std::string> self_start_fault(const std::string& entry_name,
                                            const std::optional<std::string>& started_for);

}  // namespace pelto
