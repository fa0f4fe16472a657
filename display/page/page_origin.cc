#include "display/page/page_origin.h"

#include <cctype>

namespace pelto {

namespace {

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::string origin_of(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string scheme = lower(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return {};
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return {};
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t port_colon = authority.rfind(':');
  if (port_colon != std::string_view::npos &&
      (bracket == std::string_view::npos || port_colon > bracket)) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  if (host.empty()) return {};
  unsigned long number = scheme == "http" ? 80 : 443;
  if (!port.empty()) {
    if (port.size() > 5) return {};
    number = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
      number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number > 65535) return {};
  }
  return scheme + "://" + lower(host) + ":" + std::to_string(number);
}

bool same_origin(std::string_view first, std::string_view second) {
  const std::string origin = origin_of(first);
  return !origin.empty() && origin == origin_of(second);
}

}  // namespace pelto
