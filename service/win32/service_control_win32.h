// The routines that the Windows service control manager calls.
#pragma once

#include <windows.h>

namespace pelto {

// Registered by service_main with the process's stop flag (a StopFlag*) as context.
DWORD WINAPI control_handler(DWORD control, DWORD event_type, LPVOID event_data, LPVOID context);

// The service's main routine; the start arguments are ignored.
void WINAPI service_main(DWORD argument_count, LPWSTR* arguments);

}  // namespace pelto
