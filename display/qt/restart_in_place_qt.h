// The display program started afresh in its own process, for what only a new process mends.
#pragma once

#include "common/result.h"
#include "display/config/load_display_config.h"

namespace pelto {

// Replaces the running program by a new run of itself, with the arguments and environment it was
// started with: its window goes and a new one comes, on the same monitor and with the same page.
// The engine's processes of the old run are ended and reaped first. Returns only when that
// fails, with the reason.
Result<Done> restart_in_place();

// `files` as the display's first run found them: every answer that loading the configuration got
// is kept and, in a run that restart_in_place started, given again. A new run carries on with the
// configuration the display started with, whatever the files hold now: one being edited (or
// broken, or changed) must neither end the run nor move its page.
ConfigFiles as_the_first_run_found(ConfigFiles files);

}  // namespace pelto
