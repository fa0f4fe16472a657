// pelto-display on Windows: a program of the GUI subsystem, so that it opens no console window.
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <string>
#include <vector>

#include "start_up.h"
#include "text_win32.h"
#include "window_system_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The arguments by the standard splitting of the wide command line; the narrow ones of the C
  // runtime would be in the ANSI code page.
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(pelto::to_utf8(wide[i]));
    LocalFree(wide);
  }
  pelto::Win32WindowSystem windows;
  return pelto::run_display(arguments, &windows);
}
