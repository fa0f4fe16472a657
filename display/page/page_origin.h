// Where a document comes from, as the browser counts it: the scheme, host and port of its
// address. The till's page counts only at the page address's own origin, so that a frame or a
// link that sends the top document elsewhere cannot pass a page of its own off as the till's.
#pragma once

#include <string>
#include <string_view>

namespace pelto {

// "scheme://host:port" of an http or https address, scheme and host in lower case and the port
// written out also where the address leaves it to the scheme; empty for every other address
// (data:, about:blank, the engine's error pages), which has no origin that could be the till's.
std::string origin_of(std::string_view address);

// Whether both addresses have an origin and it is the same one.
bool same_origin(std::string_view first, std::string_view second);

}  // namespace pelto
