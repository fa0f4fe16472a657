// pelto-display on Windows: a program of the GUI subsystem, so that it opens no console window.
#include <windows.h>

#include "common/system.h"
#include "display/run_display.h"
#include "display/win32/display_system_win32.h"
#include "display/win32/window_system_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  pelto::Win32DisplaySystem system;
  pelto::Win32WindowSystem windows;
  // The arguments by the standard splitting of the wide command line.
  return pelto::run_display(pelto::command_line_arguments(0, nullptr), system, &windows);
}
