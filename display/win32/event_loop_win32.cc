#include "display/win32/event_loop_win32.h"

#include "common/system.h"
#include "display/win32/display_window_win32.h"

namespace pelto {

void run_message_loop(HWND window, std::unique_ptr<EngineRecovery> web_view) {
  follow_pointer_over_child_windows(window);
  int exit_code = 0;
  MSG message;
  for (;;) {
    if (!IsWindow(window)) {
      // The program never destroys its window, but code of any module in the process may: there
      // is nothing left to show the page in, and no window whose events could end the loop.
      write_standard_error("pelto display: visningsfönstret finns inte längre\n");
      exit_code = 1;
      break;
    }
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) break;  // WM_QUIT: an orderly end, like a close request
    if (got == -1) {
      // Only a broken message queue makes GetMessageW fail for the thread's own messages, and a
      // second call would fail the same way at once: end instead of spinning, and not with the
      // code of an orderly close.
      write_standard_error("pelto display: GetMessageW: " + system_error_text(GetLastError()) +
                           "\n");
      exit_code = 1;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    if (const LoopMode mode = window_loop_mode(window); mode.exit) {
      exit_code = mode.exit_code;
      break;
    }
  }
  notify_loop_ending(window);
  web_view.reset();
  end_process(exit_code);
}

}  // namespace pelto
