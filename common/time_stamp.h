// The time stamp of the kit's log lines, "2026-12-20 17:50:01", in the machine's time zone.
#pragma once

#include <ctime>
#include <string>

namespace pelto {

std::string time_stamp(const std::tm& local_time);

}  // namespace pelto
