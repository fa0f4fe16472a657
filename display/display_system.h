// What the display's start-up needs from the system it runs on, apart from the window and the
// web view (WindowSystem, window_system.h): the platform library implements it (win32/, qt/), the
// unit tests drive run_display with a fake.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/result.h"
#include "display/config/load_display_config.h"
#include "display/config/user_data_folder.h"
#include "display/page/web_view_setup.h"

namespace pelto {

// Where every step of start-up writes its diagnostic lines, the window steps included.
class DiagnosticStreams {
 public:
  virtual ~DiagnosticStreams() = default;

  // A missing or broken stream is ignored.
  virtual void write_standard_output(const std::string& text) = 0;
  virtual void write_standard_error(const std::string& text) = 0;
};

enum class LockOutcome {
  held,            // this process holds it until it ends
  held_elsewhere,  // another process holds it
  no_file,         // no lock file can be made: its folder cannot be made or written
  unusable,        // something is there that cannot be locked (a folder, a link, no access)
};

// How often and how far apart a lock held elsewhere is tried before it counts as another display's.
inline constexpr int kLockAttempts = 6;
inline constexpr int kLockRetryMilliseconds = 20;

struct LockResult {
  LockOutcome outcome = LockOutcome::held;
  // For unusable: why, "{} (os error {})" or kNotRegularFile.
  std::string error;
};

class DisplaySystem : public DiagnosticStreams {
 public:
  // The engine behind the web view on this system.
  virtual WebEngine web_engine() = 0;
  // Where display.json is looked for and how it is read.
  virtual ConfigFiles config_files() = 0;

  // What the user data folder is made of.
  virtual UserFolderFacts user_folder_facts() = 0;

  // The fatal report's effects. Each one tolerates failure: the report must reach its end.
  virtual void create_folders(const std::string& path) = 0;
  virtual void append_to_file(const std::string& path, const std::string& text) = 0;
  // The display log's previous generation takes the place of `to`.
  virtual std::optional<std::uint64_t> file_size(const std::string& path) = 0;
  virtual bool rename_replacing(const std::string& from, const std::string& to) = 0;
  // Shows the error box (caption "PELTO") until it is dismissed or `close_after` has passed,
  // whichever comes first; without a desktop to show it on, returns at once.
  virtual void show_error_box(const std::string& text, std::chrono::seconds close_after) = 0;
  // Takes an exclusive lock on the file at `path` without waiting, and holds it until the
  // process ends; the system releases it then, however the process ends, and no process that this
  // one starts inherits it. The file and the folders above it are made when missing, for the
  // user alone: they hold the browser data. Only a regular file is locked, never what a link
  // points to: a link in its place could make the display lock a file of anyone's.
  virtual LockResult hold_lock(const std::string& path) = 0;
  // Asks the system to keep the monitor on for as long as the display runs (no screen saver, no
  // power-down by idle time), and to let go when it ends, however it ends. The failure says why
  // the system refused; nothing is there to ask on some systems, which is no failure.
  virtual Result<Done> keep_screen_on() = 0;
  // For the display's state file: this process, the time as Unix seconds, and a file written whole
  // or not at all (its folder exists).
  virtual std::int64_t process_id() = 0;
  virtual std::int64_t unix_time() = 0;
  virtual Result<Done> replace_file_content(const std::string& path, const std::string& text) = 0;
  // The time in the machine's time zone, for the lines of the engine's faults.
  virtual std::tm local_time() = 0;
  // Ends the process at once, standard output flushed first; no clean-up of the program runs.
  [[noreturn]] virtual void end_process(int code) = 0;
};

}  // namespace pelto
