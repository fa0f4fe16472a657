// The page watchdog: a script run in every document of the web view that reloads the top-level
// page after a delay unless it is the till's own customer page. It is how the display recovers
// when the till web server starts late, restarts or answers wrongly.
#pragma once

#include <cstdint>
#include <string>

namespace pelto {

// The script with a reload delay of `retry_seconds` seconds, 0 counting as 1.
std::string build_watchdog_script(std::uint64_t retry_seconds);

}  // namespace pelto
