// The table of service controls and their answers, shared by the test of the portable answer
// and the test of the handler that the Windows service control manager calls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/supervision_loop.h"

namespace pelto {

using ControlHandler = std::function<std::uint32_t(std::uint32_t control, StopFlag& stop)>;

struct ControlCase {
  std::string name;
  std::uint32_t control;
  std::uint32_t answer;
  bool sets_stop;
};

inline const std::vector<ControlCase> kControls = {
    {"stop", 1, 0, true},
    {"shutdown", 5, 0, true},
    {"interrogate", 4, 0, false},
    {"pause", 2, 120, false},
    {"continue", 3, 120, false},
    {"parameter change", 6, 120, false},
    {"net bind add", 7, 120, false},
    {"net bind disable", 10, 120, false},
    {"device event", 11, 120, false},
    {"hardware profile change", 12, 120, false},
    {"power event", 13, 120, false},
    {"session change", 14, 120, false},
    {"pre-shutdown", 15, 120, false},
    {"time change", 16, 120, false},
    {"trigger event", 32, 120, false},
    {"user-defined", 128, 120, false},
    {"zero", 0, 120, false},
    {"all bits", 0xFFFFFFFF, 120, false},
};

// Every control the manager may send: stop and shutdown set the flag, interrogate is answered,
// every other one refused.
inline void expect_control_answers(const std::string& handler_name, const ControlHandler& handler) {
  for (const ControlCase& c : kControls) {
    // A set flag must stay set: a later control never takes a stop back.
    for (bool already_set : {false, true}) {
      SCOPED_TRACE(handler_name + ": " + c.name + (already_set ? ", flag already set" : ""));
      StopFlag stop{already_set};
      EXPECT_EQ(handler(c.control, stop), c.answer);
      EXPECT_EQ(stop.load(), already_set || c.sets_stop);
    }
  }
}

}  // namespace pelto
