// Ending the renderers of a page that no longer runs script, found in the runtime's own list of
// its processes (ICoreWebView2Environment8::GetProcessInfos, which gives each process's id and
// kind). The display's environment serves its one web view alone, so every renderer in the list
// draws the display's page or one of its frames; the page is loaded again anyway.
#pragma once

#include <windows.h>

#include <cstddef>

#include "common/result.h"
#include "webview2.h"

namespace pelto {

// Ends every renderer process of `environment`; how many were ended, or why none was.
Result<std::size_t> end_renderers(ICoreWebView2Environment* environment);

}  // namespace pelto
