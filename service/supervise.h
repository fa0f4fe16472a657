// The supervision with the system's processes, clock and host log.
#pragma once

#include <string>

#include "common/result.h"
#include "service/supervisor.h"

namespace pelto {

// Opens the host log and supervises the entry. Returns only when the log cannot be opened (the
// failure) or, with a stop flag, after the stop.
Result<Done> supervise(const std::string& entry_name, const StopFlag& stop);

}  // namespace pelto
