#include "display/window/event_loop.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

const DisplayEvent kEveryOtherEvent[] = {
    DisplayEvent::key,         DisplayEvent::mouse,         DisplayEvent::resize,
    DisplayEvent::focus,       DisplayEvent::scale_changed, DisplayEvent::files_dropped,
    DisplayEvent::loop_ending, DisplayEvent::other,
};

TEST(HandleEvent, OnlyACloseRequestEndsTheLoop) {
  LoopMode mode = LoopMode::exit_with(5);  // whatever was left before, each event starts at wait
  handle_event(DisplayEvent::close_requested, mode);
  EXPECT_EQ(mode, LoopMode::exit_with(0));
  for (DisplayEvent event : kEveryOtherEvent) {
    mode = LoopMode::exit_with(3);
    handle_event(event, mode);
    EXPECT_EQ(mode, LoopMode::wait()) << static_cast<int>(event);
  }
}

TEST(EventLoopMode, WaitsUntilTheCloseRequestAndThenStaysAtExit) {
  EventLoopMode loop;
  for (DisplayEvent event : kEveryOtherEvent) {
    loop.deliver(event);
    EXPECT_EQ(loop.mode(), LoopMode::wait()) << static_cast<int>(event);
  }
  loop.deliver(DisplayEvent::close_requested);
  EXPECT_EQ(loop.mode(), LoopMode::exit_with(0));
  // Events still queued before the loop is left cannot take the exit back.
  for (DisplayEvent event : kEveryOtherEvent) {
    loop.deliver(event);
    EXPECT_EQ(loop.mode(), LoopMode::exit_with(0)) << static_cast<int>(event);
  }
  loop.deliver(DisplayEvent::close_requested);
  EXPECT_EQ(loop.mode(), LoopMode::exit_with(0));
}

}  // namespace
}  // namespace pelto
