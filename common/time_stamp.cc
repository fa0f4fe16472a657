#include "common/time_stamp.h"

namespace pelto {

std::string time_stamp(const std::tm& local_time) {
  char stamp[32];
  const size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local_time);
  return std::string(stamp, length);
}

}  // namespace pelto
