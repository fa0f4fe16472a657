// The engine fault lines' way out: standard error and the display log, where the fatal report
// writes its own line, each line with its time.
#pragma once

#include <ctime>
#include <string>

#include "display/display_system.h"
#include "display/engine_faults.h"

namespace pelto {

// "pelto display: 2026-12-20 17:50:01 {message}\n"
std::string engine_fault_line(const std::tm& local_time, const std::string& message);

class DisplayEngineFaultLog final : public EngineFaultLog {
 public:
  explicit DisplayEngineFaultLog(DisplaySystem& system) : system_(system) {}
  void write(const std::string& message) override;

 private:
  DisplaySystem& system_;
};

}  // namespace pelto
