/*
 * Runs one attempt after another, each resolving the entry, starting it and polling until it ends.
 * Failures to resolve, start or query count as ends too, so they all lead into the same growing
 * delay. The stop flag is polled, never waited on, which is why every wait is cut into short
 * sleeps.
 */
#include "service/supervision_loop.h"

namespace pelto {

namespace {

bool stopped(const StopFlag* stop) {
  return stop != nullptr && stop->load();
}

enum class Attempt { ended, stopped };

// One start attempt and, when the child starts, its watch until it ends or a stop is seen. The
// child's handles are closed when this returns.
Attempt start_and_watch(const std::string& entry_name, LogSink& log, const Resolver& resolve,
                        Launcher& launcher, Clock& clock, const StopFlag* stop) {
  Result<LaunchSpec> spec = resolve(entry_name);
  if (!spec) {
    log.write_line("kunde inte starta: " + spec.error());
    return Attempt::ended;
  }
  log.write_line(starting_message(spec->program, spec->arguments));
  Result<std::unique_ptr<Child>> started = launcher.start(spec.value());
  if (!started) {
    log.write_line("kunde inte starta: " + started.error());
    return Attempt::ended;
  }
  Child& child = *started.value();
  for (;;) {
    // Checked before the poll, so a child that ended during the last sleep is still logged as
    // "stoppad" once a stop is set.
    if (stopped(stop)) {
      child.terminate_and_wait();
      log.write_line("stoppad");
      return Attempt::stopped;
    }
    ChildState state = child.poll();
    switch (state.kind) {
      case ChildState::Kind::unknown:
        log.write_line("kan inte följa programmet: " + state.text);
        return Attempt::ended;
      case ChildState::Kind::ended:
        log.write_line("avslutades: " + state.text);
        return Attempt::ended;
      case ChildState::Kind::running:
        clock.sleep_for(kPollInterval);
        break;
    }
  }
}

}  // namespace

std::string starting_message(const std::string& program,
                             const std::vector<std::string>& arguments) {
  // The blank after the program stays even without arguments, giving "startar prog ".
  std::string message = "startar " + program + " ";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) message += ' ';
    message += arguments[i];
  }
  return message;
}

void supervise_with(const std::string& entry_name, LogSink& log, const Resolver& resolve,
                    Launcher& launcher, Clock& clock, const StopFlag* stop) {
  if (stopped(stop)) return;
  RestartDelay delay;
  for (;;) {
    const auto started = clock.now();
    if (start_and_watch(entry_name, log, resolve, launcher, clock, stop) == Attempt::stopped) {
      return;
    }

    // The measured time covers the whole attempt, including resolving and the lateness of the last
    // poll.
    const std::chrono::seconds wait = delay.use(clock.now() - started);
    log.write_line("startar om om " + std::to_string(wait.count()) + " s");
    const auto deadline = clock.now() + wait;
    while (clock.now() < deadline) {
      if (stopped(stop)) return;
      clock.sleep_for(kDelayStep);
    }
    // The last sleep can pass the deadline with the stop already set; without this check another
    // attempt would begin.
    if (stopped(stop)) return;
    // Between two runs nothing of the program's writes to the log.
    log.rotate_if_large();
  }
}

}  // namespace pelto
