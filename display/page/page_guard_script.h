// The page guard: a script run in every document of the web view, the top page and every frame,
// before the page's own scripts. It stops what no engine event lets the display answer: print(),
// file choosers and colour pickers. The same text on every platform.
//
// It is not airtight: a page written to get round it can (a document that the engine gives no
// initialisation script, such as a frame's first empty document, has the originals), so the
// engine's own answers stay where it has them.
#pragma once

#include <string>

namespace pelto {

const std::string& page_guard_script();

}  // namespace pelto
