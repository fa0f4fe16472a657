// Whether the page still runs script. A renderer caught in a loop reports nothing of its own (the
// engines speak of hangs only when someone touches the screen, and nobody touches a customer
// screen), so the host asks the page a trivial question now and then and counts a missing answer
// as a hang.
#pragma once

#include <chrono>
#include <optional>

namespace pelto {

// A question every 5 s finds a hang soon enough for the page to be back within 30 s of it, and
// costs one trivial script run per 5 s (see bench/).
inline constexpr std::chrono::seconds kProbeInterval{5};
// A busy till (a software update, a virus scan, a page's own heavy script) can hold a trivial
// script back for seconds; a renderer that has not answered for 10 s is of no use to a customer
// either.
inline constexpr std::chrono::seconds kProbeDeadline{10};

enum class ProbeStep {
  none,  // nothing to do
  ask,   // ask the page now
  hung,  // the last question had no answer within the deadline
};

class PageProbe {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Called from the platform's timer, at least once a second; a question goes out `interval`
  // after the one before.
  ProbeStep tick(TimePoint now, std::chrono::seconds interval = kProbeInterval);
  // Any answer of the page, to whichever question: the renderer runs script.
  void answered();
  // The page's document was replaced, or a recovery began: questions to the old one count no more,
  // and the next one goes out a full interval later.
  void restart(TimePoint now);
  // The open question counts no more (a navigation has begun, whose new document may never answer
  // it); the next one goes out when the interval since the last one has passed.
  void forget();

 private:
  std::optional<TimePoint> asked_;
  std::optional<TimePoint> last_asked_;
};

}  // namespace pelto
