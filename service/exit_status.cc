/*
 * Builds the texts for a child's exit code or signal, changing from decimal to hexadecimal at the
 * top bit.
 */
#include "service/exit_status.h"

#include <cstdio>

namespace pelto {

std::string exit_code_text(std::uint32_t code) {
  if (code & 0x80000000u) {
    char hex[16];
    // With the top bit set this is always eight lowercase digits, so no padding is needed.
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
    return std::string("exit code: 0x") + hex;
  }
  return "exit code: " + std::to_string(code);
}

std::string signal_text(int number, const std::string& name, bool core_dumped) {
  std::string text = "signal: " + std::to_string(number) + " (" + name + ")";
  if (core_dumped) text += " (core dumped)";
  return text;
}

}  // namespace pelto
