// COM on the UI thread.
#pragma once

namespace pelto {

// Makes the calling thread a single-threaded apartment with OLE initialised (drop targets, the
// taskbar list and the web view all need one). The first call per thread does it; later calls
// do nothing. The apartment is never left: it lasts until the process ends.
void enter_single_threaded_apartment();

}  // namespace pelto
