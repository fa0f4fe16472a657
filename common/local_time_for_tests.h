// A local time as the system's calendar functions hand it over, for the tests of what stamps
// log lines with it.
#pragma once

#include <ctime>

namespace pelto {

// The fields as a reader writes them (the month from 1, the year in full).
inline std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  time.tm_isdst = -1;
  return time;
}

}  // namespace pelto
