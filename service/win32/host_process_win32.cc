#include "service/host_process.h"

namespace pelto {

// Windows has no signals to set: a standard stream that nobody reads is a failed WriteFile, and
// a child's exit code stays with its process handle until the host closes it.
void prepare_host_process() {}

}  // namespace pelto
