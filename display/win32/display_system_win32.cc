#include "display/win32/display_system_win32.h"

#include <windows.h>

#include "common/path.h"
#include "common/system.h"
#include "common/win32/text_win32.h"

namespace pelto {

namespace {

// Whether the process's window station is the one a user sees. A service's children (session 0,
// a task run whether or not anyone is logged on) get one that is not: a box there is created
// all the same, and waits for a click that can never come, so that whoever supervises the
// display never sees it end.
bool window_station_is_visible() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  // A station that cannot be asked is taken as visible: a box too many is better than none where
  // someone could have read it.
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

void Win32DisplaySystem::show_error_box(const std::string& text) {
  if (!window_station_is_visible()) return;
  // Without an interactive desktop the call fails at once, which is all there is to do then.
  MessageBoxW(nullptr, to_wide(text).c_str(), L"PELTO", MB_OK | MB_ICONERROR);
}

LockOutcome Win32DisplaySystem::hold_lock(const std::string& path) {
  // A byte range lock of LockFileEx, not a file opened without sharing: a virus scanner, an
  // indexer or a backup that opens the file for a moment would make such an open fail, and the
  // second display would take that for the first. The system releases the lock when the handle is
  // closed, which it does when the process ends however it ends; the handle is not inheritable.
  // No FILE_SHARE_DELETE: while the lock is held, the file cannot be deleted and made anew for
  // another lock.
  // The folders take the rights of the folder they are made in: the user's own, below
  // LOCALAPPDATA.
  if (std::optional<std::string> folder = parent_folder(path)) create_folders(*folder);
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LockOutcome::unavailable;
  OVERLAPPED start{};
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    return LockOutcome::held;  // kept open from now on
  }
  const DWORD error = GetLastError();
  CloseHandle(file);
  return error == ERROR_LOCK_VIOLATION ? LockOutcome::held_elsewhere : LockOutcome::unavailable;
}

}  // namespace pelto
