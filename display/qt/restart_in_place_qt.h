// The display program started afresh in its own process, for what only a new process mends.
#pragma once

#include "common/result.h"

namespace pelto {

// Replaces the running program by a new run of itself, with the arguments and environment it was
// started with: its window goes and a new one comes, on the same monitor and with the same page.
// Returns only when that fails, with the reason.
Result<Done> restart_in_place();

}  // namespace pelto
