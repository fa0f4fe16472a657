// The engine fault lines' way out: standard error and the display log, where the fatal report
// writes its own line, each line with its time. The same line again and again (a page that
// crashes its renderer at every load) is folded, so that a fault that repeats for months costs a
// few lines a day, not megabytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "display/display_system.h"
#include "display/recovery/engine_faults.h"

namespace pelto {

// "pelto display: 2026-12-20 17:50:01 {message}\n"
std::string engine_fault_line(const std::tm& local_time, const std::string& message);

// The folding of a line that repeats the one before it word for word: its 1st, 2nd, 4th, 8th ...
// time is written, and at least one each hour while it goes on, each repeat with how often it
// came since its first time. A crash every second is then some 40 lines the first day and 24 a
// day after.
class RepeatedLineFolding {
 public:
  static constexpr std::chrono::hours kAtLeastEvery{1};

  // What to write for `message`, at steady time `now` and local time `stamp` ("%Y-%m-%d
  // %H:%M:%S"); nothing when it is folded away.
  std::optional<std::string> fold(const std::string& message,
                                  std::chrono::steady_clock::time_point now,
                                  const std::string& stamp);

 private:
  std::string last_;
  std::uint64_t count_ = 0;
  std::string first_stamp_;
  std::chrono::steady_clock::time_point last_written_{};
};

class DisplayEngineFaultLog final : public EngineFaultLog {
 public:
  explicit DisplayEngineFaultLog(DisplaySystem& system) : system_(system) {}
  void write(const std::string& message) override;

 private:
  DisplaySystem& system_;
  RepeatedLineFolding folding_;
};

}  // namespace pelto
