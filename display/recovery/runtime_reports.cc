#include "display/recovery/runtime_reports.h"

namespace pelto {

bool UnresponsiveReports::report(TimePoint now,
                                 std::chrono::steady_clock::duration unanswered_for) {
  in_a_row_ = last_ && now - *last_ <= kUnresponsiveRepeatGap ? in_a_row_ + 1 : 1;
  last_ = now;
  if (in_a_row_ >= kUnresponsiveReportsForHang || unanswered_for >= kProbeAgreesAfter) {
    reset();
    return true;
  }
  return false;
}

void UnresponsiveReports::reset() {
  last_.reset();
  in_a_row_ = 0;
}

}  // namespace pelto
