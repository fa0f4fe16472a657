// The configuration name: it keeps the browser data of differently named configuration files
// apart, so that two displays started with kund.json and kassa.json do not share a profile.
#pragma once

#include <optional>
#include <string>

#include "common/path.h"

namespace pelto {

// "display" without a configuration path; otherwise the stem of the path's last component (the
// name without its last extension; a leading dot does not start one), or "display" when the
// path ends in no file name (empty, a root, a drive, "..") or the stem names no folder of its
// own ("." and ".." from "..json" and "...json"; on Windows any stem of dots and spaces only).
// Broken UTF-8 becomes U+FFFD.
std::string configuration_name(const std::optional<std::string>& config_path, PathStyle style);

}  // namespace pelto
