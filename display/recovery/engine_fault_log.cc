#include "display/recovery/engine_fault_log.h"

#include "common/time_stamp.h"
#include "common/utf8.h"
#include "display/fatal_report.h"

namespace pelto {

std::string engine_fault_line(const std::tm& local_time, const std::string& message) {
  return "pelto display: " + time_stamp(local_time) + " " + with_replacement_characters(message) +
         "\n";
}

std::optional<std::string> RepeatedLineFolding::fold(const std::string& message,
                                                     std::chrono::steady_clock::time_point now,
                                                     const std::string& stamp) {
  if (count_ == 0 || message != last_) {
    last_ = message;
    count_ = 1;
    first_stamp_ = stamp;
    last_written_ = now;
    return message;
  }
  ++count_;
  const bool power_of_two = (count_ & (count_ - 1)) == 0;
  if (!power_of_two && now - last_written_ < kAtLeastEvery) return std::nullopt;
  last_written_ = now;
  return message + " (samma rad " + std::to_string(count_) + " gånger sedan " + first_stamp_ + ")";
}

void DisplayEngineFaultLog::write(const std::string& message) {
  const std::tm now = system_.local_time();
  std::optional<std::string> folded =
      folding_.fold(message, std::chrono::steady_clock::now(), time_stamp(now));
  if (!folded) return;
  const std::string line = engine_fault_line(now, *folded);
  system_.write_standard_error(line);
  append_to_display_log(line, system_);
}

}  // namespace pelto
