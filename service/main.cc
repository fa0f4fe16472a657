// pelto-service: keeps the program of one services.json entry running, as a service or, with
// --console, in the foreground.
#include "common/system.h"
#include "common/utf8.h"
#include "service/command_line.h"
#include "service/folders.h"
#include "service/host_process.h"
#include "service/service_control.h"
#include "service/service_status.h"
#include "service/system_supervision.h"

namespace {

// Standard error carries UTF-8 text: a path from a Linux environment need not be.
void report(const std::string& text) {
  pelto::write_standard_error(pelto::with_replacement_characters(text));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelto;
  prepare_host_process();
  const CommandLine command_line = parse_command_line(command_line_arguments(argc, argv));
  switch (command_line.mode) {
    case CommandLine::Mode::usage:
      report(usage_text(data_folder()));
      return 2;
    case CommandLine::Mode::console: {
      // supervise only comes back when the host log cannot be opened.
      Result<Done> outcome = supervise(command_line.entry_name, nullptr);
      report(log_failure_text(outcome.error()));
      return kLogUnavailableExitCode;
    }
    case CommandLine::Mode::service: {
      Result<ServiceEnd> outcome = run_as_service(command_line.entry_name);
      if (!outcome) {
        report(service_failure_text(command_line.entry_name, outcome.error()));
        return 1;
      }
      if (outcome->log_failure) {
        report(log_failure_text(*outcome->log_failure));
        return kLogUnavailableExitCode;
      }
      return 0;
    }
  }
  return 2;
}
