// The page watchdog: a script run in every document of the web view that reloads the top-level
// page after a delay unless it is the till's own customer page. It is how the display recovers
// when the till web server starts late, restarts or answers wrongly.
#pragma once

#include <cstdint>
#include <string>

namespace pelto {

// The longest reload delay in seconds. Browsers hold a timer's delay as a signed 32-bit count of
// milliseconds (at most 2147483647) and wrap anything longer, to a negative delay (none at all)
// or to a few milliseconds: the page would then reload without pause. A longer delay is taken as
// this one, about 24.8 days, the nearest to "wait very long" that a timer can hold.
inline constexpr std::uint64_t kLongestRetrySeconds = 2147483;

// The script with a reload delay of `retry_seconds` seconds, 0 counting as 1 and values above
// kLongestRetrySeconds as kLongestRetrySeconds.
std::string build_watchdog_script(std::uint64_t retry_seconds);

}  // namespace pelto
