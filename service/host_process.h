// What the host sets up for itself before anything else, whatever its parent left it.
#pragma once

namespace pelto {

// Puts the process state that the host relies on in place: a standard stream that nobody reads
// any more gives a failed write, not the end of the host; the end of a child stays to be
// collected; no signal stays blocked.
void prepare_host_process();

}  // namespace pelto
