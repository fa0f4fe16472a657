// For the unit tests: an engine fault log that keeps its lines.
#pragma once

#include <string>
#include <vector>

#include "display/recovery/engine_faults.h"

namespace pelto {

class RecordingLog final : public EngineFaultLog {
 public:
  void write(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

}  // namespace pelto
