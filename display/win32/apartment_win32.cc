#include "display/win32/apartment_win32.h"

#include <windows.h>

#include <ole2.h>

namespace pelto {

void enter_single_threaded_apartment() {
  thread_local bool entered = false;
  if (entered) return;
  entered = true;
  // A failure (a thread already in the multi-threaded apartment, which the display never makes)
  // shows later as COM calls that fail, each of which the display survives.
  OleInitialize(nullptr);
}

}  // namespace pelto
