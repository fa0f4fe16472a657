// The supervision with the system's processes, clock and host log.
#pragma once

#include <string>

#include "common/result.h"
#include "service/supervision_loop.h"

namespace pelto {

// Opens the host log and supervises the entry. Returns only when the log cannot be opened (the
// failure) or, with a stop flag (service mode), after the stop. In service mode the program ends
// with the host; in console mode it outlives it.
Result<Done> supervise(const std::string& entry_name, const StopFlag* stop);

}  // namespace pelto
