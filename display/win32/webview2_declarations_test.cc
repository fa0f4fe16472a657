// The WebView2 declarations against the public API: every interface ID the display asks for and
// the vtable slot of every method it calls or implements. A wrong slot would call the wrong
// method of the real runtime, which these machines do not have. With PELTO_WEBVIEW2_SDK the same
// test holds the official header to the same facts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "webview2.h"

namespace pelto {
namespace {

std::string text_of(const IID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

TEST(WebView2Declarations, InterfaceIds) {
  struct Case {
    const char* name;
    const IID& id;
    const char* expected;
  };
  const Case cases[] = {
      {"IUnknown", interface_id<IUnknown>(), "00000000-0000-0000-C000-000000000046"},
      {"ICoreWebView2Environment", interface_id<ICoreWebView2Environment>(),
       "B96D755E-0319-4E92-A296-23436F46A1FC"},
      {"ICoreWebView2Environment10", interface_id<ICoreWebView2Environment10>(),
       "EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0"},
      {"ICoreWebView2EnvironmentOptions", interface_id<ICoreWebView2EnvironmentOptions>(),
       "2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5"},
      {"ICoreWebView2EnvironmentOptions2", interface_id<ICoreWebView2EnvironmentOptions2>(),
       "FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2"},
      {"ICoreWebView2ControllerOptions", interface_id<ICoreWebView2ControllerOptions>(),
       "12AAE616-8CCB-44EC-BCB3-EB1831881635"},
      {"ICoreWebView2Controller", interface_id<ICoreWebView2Controller>(),
       "4D00C0D1-9434-4EB6-8078-8697A560334F"},
      {"ICoreWebView2", interface_id<ICoreWebView2>(), "76ECEACB-0462-4D94-AC83-423A6793775E"},
      {"ICoreWebView2Settings", interface_id<ICoreWebView2Settings>(),
       "E562E4F0-D7FA-43AC-8D71-C05150499F00"},
      {"ICoreWebView2Settings5", interface_id<ICoreWebView2Settings5>(),
       "183E7052-1D03-43A0-AB99-98E043B66B39"},
      {"ICoreWebView2Settings6", interface_id<ICoreWebView2Settings6>(),
       "11CB3ACD-9BC8-43B8-83BF-F40753714F87"},
      {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
       interface_id<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(),
       "4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D"},
      {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
       interface_id<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(),
       "6C4819F3-C9B7-4260-8127-C9F5BDE7F68C"},
      {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
       interface_id<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(),
       "B99369F3-9B11-47B5-BC6F-8E7895FCEA17"},
      // The engine's faults.
      {"ICoreWebView2Environment8", interface_id<ICoreWebView2Environment8>(),
       "D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF"},
      {"ICoreWebView2ProcessFailedEventArgs", interface_id<ICoreWebView2ProcessFailedEventArgs>(),
       "8155A9A4-1474-4A86-8CAE-151B0FA6B8CA"},
      {"ICoreWebView2ProcessFailedEventArgs2", interface_id<ICoreWebView2ProcessFailedEventArgs2>(),
       "4DAB9422-46FA-4C3E-A5D2-41D2071D3680"},
      {"ICoreWebView2ProcessFailedEventHandler",
       interface_id<ICoreWebView2ProcessFailedEventHandler>(),
       "79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1"},
      {"ICoreWebView2ExecuteScriptCompletedHandler",
       interface_id<ICoreWebView2ExecuteScriptCompletedHandler>(),
       "49511172-CC67-4BCA-9923-137112F4C4CC"},
      {"ICoreWebView2ProcessInfo", interface_id<ICoreWebView2ProcessInfo>(),
       "84FA7612-3F3D-4FBF-889D-FAD000492D72"},
      {"ICoreWebView2ProcessInfoCollection", interface_id<ICoreWebView2ProcessInfoCollection>(),
       "402B99CD-A0CC-4FA5-B7A5-51D86A1D2339"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.id), c.expected) << c.name;
}

#if defined(__GNUC__)
// Under the Itanium C++ ABI, which MinGW's g++ follows, a pointer to a virtual member function
// holds one more than the method's offset in the vtable.
template <typename Method>
std::size_t slot_of(Method method) {
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof method == sizeof representation);
  std::memcpy(&representation, &method, sizeof representation);
  return (representation.pointer - 1) / sizeof(void*);
}

TEST(WebView2Declarations, VtableSlotsOfTheMethodsTheDisplayUses) {
  struct Case {
    const char* name;
    std::size_t slot;
    std::size_t expected;
  };
#define SLOT(interface, method, expected) \
  { #interface "::" #method, slot_of(&interface::method), expected }
  const Case cases[] = {
      SLOT(ICoreWebView2Environment10, get_BrowserVersionString, 5),
      SLOT(ICoreWebView2Environment10, get_UserDataFolder, 15),
      SLOT(ICoreWebView2Environment10, CreateCoreWebView2ControllerOptions, 20),
      SLOT(ICoreWebView2Environment10, CreateCoreWebView2ControllerWithOptions, 21),
      SLOT(ICoreWebView2Environment10, CreateCoreWebView2CompositionControllerWithOptions, 22),
      SLOT(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
      SLOT(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
      SLOT(ICoreWebView2EnvironmentOptions, get_Language, 5),
      SLOT(ICoreWebView2EnvironmentOptions, put_Language, 6),
      SLOT(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
      SLOT(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion, 8),
      SLOT(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount, 9),
      SLOT(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
      SLOT(ICoreWebView2ControllerOptions, put_ProfileName, 4),
      SLOT(ICoreWebView2ControllerOptions, put_IsInPrivateModeEnabled, 6),
      SLOT(ICoreWebView2Controller, put_IsVisible, 4),
      SLOT(ICoreWebView2Controller, put_Bounds, 6),
      SLOT(ICoreWebView2Controller, MoveFocus, 12),
      SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23),
      SLOT(ICoreWebView2Controller, Close, 24),
      SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
      SLOT(ICoreWebView2, get_Settings, 3),
      SLOT(ICoreWebView2, Navigate, 5),
      SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
      SLOT(ICoreWebView2, remove_WindowCloseRequested, 60),
      SLOT(ICoreWebView2Settings6, put_IsStatusBarEnabled, 10),
      SLOT(ICoreWebView2Settings6, put_AreDevToolsEnabled, 12),
      SLOT(ICoreWebView2Settings6, put_AreDefaultContextMenusEnabled, 14),
      SLOT(ICoreWebView2Settings6, put_IsZoomControlEnabled, 18),
      SLOT(ICoreWebView2Settings6, put_AreBrowserAcceleratorKeysEnabled, 24),
      SLOT(ICoreWebView2Settings6, put_IsPinchZoomEnabled, 30),
      SLOT(ICoreWebView2Settings6, put_IsSwipeNavigationEnabled, 32),
      SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke, 3),
      // The engine's faults.
      SLOT(ICoreWebView2, add_ProcessFailed, 25),
      SLOT(ICoreWebView2, remove_ProcessFailed, 26),
      SLOT(ICoreWebView2, ExecuteScript, 29),
      SLOT(ICoreWebView2Environment10, GetProcessInfos, 18),
      SLOT(ICoreWebView2ProcessFailedEventArgs2, get_ProcessFailedKind, 3),
      SLOT(ICoreWebView2ProcessFailedEventArgs2, get_Reason, 4),
      SLOT(ICoreWebView2ProcessFailedEventArgs2, get_ExitCode, 5),
      SLOT(ICoreWebView2ProcessFailedEventArgs2, get_ProcessDescription, 6),
      SLOT(ICoreWebView2ProcessFailedEventArgs2, get_FrameInfosForFailedProcess, 7),
      SLOT(ICoreWebView2ProcessFailedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2ExecuteScriptCompletedHandler, Invoke, 3),
      SLOT(ICoreWebView2ProcessInfo, get_ProcessId, 3),
      SLOT(ICoreWebView2ProcessInfo, get_Kind, 4),
      SLOT(ICoreWebView2ProcessInfoCollection, get_Count, 3),
      SLOT(ICoreWebView2ProcessInfoCollection, GetValueAtIndex, 4),
  };
#undef SLOT
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}
#endif

}  // namespace
}  // namespace pelto
