// How a child's end reads in the host log.
#pragma once

#include <cstdint>
#include <string>

namespace pelto {

// "exit code: 3"; a code with its top bit set (a crash status) as "exit code: 0xc0000005".
std::string exit_code_text(std::uint32_t code);

// A death by signal: "signal: 9 (SIGKILL)", with " (core dumped)" when a core was written.
std::string signal_text(int number, const std::string& name, bool core_dumped);

}  // namespace pelto
