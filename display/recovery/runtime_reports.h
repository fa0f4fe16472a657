// What the web runtime's own report of an unresponsive renderer counts for. The runtime reports a
// renderer unresponsive when someone uses a page that does not react, and keeps reporting it
// every few seconds for as long as that lasts; a single report may be no more than a busy till
// (an update, a scan).
#pragma once

#include <chrono>
#include <optional>

namespace pelto {

// The report that has come this many times in a row, each within kUnresponsiveRepeatGap of the
// one before, is a hang: with a report every few seconds that is about 10 s of a renderer that
// runs nothing, the probe's own deadline.
inline constexpr int kUnresponsiveReportsForHang = 3;
inline constexpr std::chrono::seconds kUnresponsiveRepeatGap{15};
// A report also counts when the probe agrees: its trivial question has gone unanswered this long.
inline constexpr std::chrono::seconds kProbeAgreesAfter{5};

class UnresponsiveReports {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The runtime's report at `now`; `unanswered_for` is how long the probe's question has been
  // waiting for its answer (zero when none is out). True when the report counts as a hang.
  bool report(TimePoint now, std::chrono::steady_clock::duration unanswered_for);
  // The page answered, or a new document or renderer came: the reports start afresh.
  void reset();

 private:
  std::optional<TimePoint> last_;
  int in_a_row_ = 0;
};

}  // namespace pelto
