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

// What the web view loads first, in place of the page address: an empty document of the
// display's own from which the script goes on to the page address, trying again until the till's
// page is there. A first navigation straight to the page address would leave no document to retry
// from while that answer hangs.
inline constexpr const char* kStartDocument = "data:text/html,";

// The script with a reload delay of `retry_seconds` seconds, 0 counting as 1 and values above
// kLongestRetrySeconds as kLongestRetrySeconds; a document that is not at `page_address` is sent
// there instead of being reloaded.
std::string build_watchdog_script(std::uint64_t retry_seconds, const std::string& page_address);

}  // namespace pelto
