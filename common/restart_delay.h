// The growing delay between attempts at something that keeps failing: the service host's
// restarts of its program and the display's new web views after the browser has gone.
#pragma once

#include <algorithm>
#include <chrono>

namespace pelto {

// An attempt that lasted longer than this counts as a success: the next delay starts over.
inline constexpr std::chrono::seconds kLongRun{60};

// 1 s at first and after a run of more than a minute, else doubled, with the previous delay
// counted as at most 30 s (1, 2, 4, 8, 16, 32, 60, 60, ...).
class RestartDelay {
 public:
  // The delay to wait now, for an attempt that lasted `ran`.
  std::chrono::seconds use(std::chrono::steady_clock::duration ran) {
    std::chrono::seconds now = ran > kLongRun ? std::chrono::seconds(1) : next_;
    next_ = 2 * std::min(now, std::chrono::seconds(30));
    return now;
  }

 private:
  std::chrono::seconds next_{1};
};

}  // namespace pelto
