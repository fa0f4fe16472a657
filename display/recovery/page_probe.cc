#include "display/recovery/page_probe.h"

namespace pelto {

ProbeStep PageProbe::tick(TimePoint now, std::chrono::seconds interval) {
  if (asked_) {
    if (now - *asked_ < kProbeDeadline) return ProbeStep::none;
    asked_.reset();
    last_asked_ = now;
    return ProbeStep::hung;
  }
  if (last_asked_ && now - *last_asked_ < interval) return ProbeStep::none;
  asked_ = now;
  last_asked_ = now;
  return ProbeStep::ask;
}

void PageProbe::answered() {
  asked_.reset();
}

void PageProbe::forget() {
  asked_.reset();
}

void PageProbe::restart(TimePoint now) {
  asked_.reset();
  last_asked_ = now;
}

}  // namespace pelto
