// Stand-in WebView2Loader.dll of the tests: answers as the real loader does on a machine without
// the WebView2 Runtime, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), and calls no handler.
#include <windows.h>

// The loader's one entry point that the display calls.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, void*, void*);

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, void*, void*) {
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
