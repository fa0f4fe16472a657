// pelto-service: keeps the program of one services.json entry running, as a service or, with
// --console, in the foreground.
#include "command_line.h"
#include "folders.h"
#include "platform.h"
#include "service_control.h"
#include "service_status.h"
#include "supervisor.h"

int main(int argc, char** argv) {
  using namespace pelto;
  const CommandLine command_line = parse_command_line(command_line_arguments(argc, argv));
  switch (command_line.mode) {
    case CommandLine::Mode::usage:
      write_standard_error(usage_text(data_folder()));
      return 2;
    case CommandLine::Mode::console: {
      // supervise only comes back when the host log cannot be opened.
      Result<Done> outcome = supervise(command_line.entry_name, nullptr);
      write_standard_error(log_failure_text(outcome.error()));
      return kLogUnavailableExitCode;
    }
    case CommandLine::Mode::service: {
      Result<ServiceEnd> outcome = run_as_service(command_line.entry_name);
      if (!outcome) {
        write_standard_error(service_failure_text(command_line.entry_name, outcome.error()));
        return 1;
      }
      if (outcome->log_failure) {
        write_standard_error(log_failure_text(*outcome->log_failure));
        return kLogUnavailableExitCode;
      }
      return 0;
    }
  }
  return 2;
}
