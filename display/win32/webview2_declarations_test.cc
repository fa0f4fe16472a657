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
      {"ICoreWebView2_2", interface_id<ICoreWebView2_2>(), "9E8F0CF8-E670-4B5E-B2BC-73E061E3184C"},
      {"ICoreWebView2_3", interface_id<ICoreWebView2_3>(), "A0D6DF20-3B92-416D-AA0C-437A9C727857"},
      {"ICoreWebView2_4", interface_id<ICoreWebView2_4>(), "20D02D59-6DF2-42DC-BD06-F98A694B1302"},
      {"ICoreWebView2_5", interface_id<ICoreWebView2_5>(), "BEDB11B8-D63C-11EB-B8BC-0242AC130003"},
      {"ICoreWebView2_6", interface_id<ICoreWebView2_6>(), "499AADAC-D92C-4589-8A75-111BFC167795"},
      {"ICoreWebView2_7", interface_id<ICoreWebView2_7>(), "79C24D83-09A3-45AE-9418-487F32A58740"},
      {"ICoreWebView2_8", interface_id<ICoreWebView2_8>(), "E9632730-6E1E-43AB-B7B8-7B2C9E62E094"},
      {"ICoreWebView2_9", interface_id<ICoreWebView2_9>(), "4D7B2EAB-9FDC-468D-B998-A9260B5ED651"},
      {"ICoreWebView2_10", interface_id<ICoreWebView2_10>(),
       "B1690564-6F5A-4983-8E48-31D1143FECDB"},
      {"ICoreWebView2Controller2", interface_id<ICoreWebView2Controller2>(),
       "C979903E-D4CA-4228-92EB-47EE3FA96EAB"},
      {"ICoreWebView2Controller3", interface_id<ICoreWebView2Controller3>(),
       "F9614724-5D2B-41DC-AEF7-73D62B51543B"},
      {"ICoreWebView2Controller4", interface_id<ICoreWebView2Controller4>(),
       "97D418D5-A426-4E49-A151-E1A10F327D9E"},
      {"ICoreWebView2Deferral", interface_id<ICoreWebView2Deferral>(),
       "C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0"},
      {"ICoreWebView2ScriptDialogOpeningEventArgs",
       interface_id<ICoreWebView2ScriptDialogOpeningEventArgs>(),
       "7390BB70-ABE0-4843-9529-F143B31B03D6"},
      {"ICoreWebView2ScriptDialogOpeningEventHandler",
       interface_id<ICoreWebView2ScriptDialogOpeningEventHandler>(),
       "EF381BF9-AFA8-4E37-91C4-8AC48524BDFB"},
      {"ICoreWebView2PermissionRequestedEventArgs",
       interface_id<ICoreWebView2PermissionRequestedEventArgs>(),
       "973AE2EF-FF18-4894-8FB2-3C758F046810"},
      {"ICoreWebView2PermissionRequestedEventHandler",
       interface_id<ICoreWebView2PermissionRequestedEventHandler>(),
       "15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD"},
      {"ICoreWebView2NewWindowRequestedEventArgs",
       interface_id<ICoreWebView2NewWindowRequestedEventArgs>(),
       "34ACB11C-FC37-4418-9132-F9C21D1EAFB9"},
      {"ICoreWebView2NewWindowRequestedEventHandler",
       interface_id<ICoreWebView2NewWindowRequestedEventHandler>(),
       "D4C185FE-C81C-4989-97AF-2D3FA7AB5651"},
      {"ICoreWebView2DownloadStartingEventArgs",
       interface_id<ICoreWebView2DownloadStartingEventArgs>(),
       "E99BBE21-43E9-4544-A732-282764EAFA60"},
      {"ICoreWebView2DownloadStartingEventHandler",
       interface_id<ICoreWebView2DownloadStartingEventHandler>(),
       "EFEDC989-C396-41CA-83F7-07F845A55724"},
      {"ICoreWebView2BasicAuthenticationRequestedEventArgs",
       interface_id<ICoreWebView2BasicAuthenticationRequestedEventArgs>(),
       "EF05516F-D897-4F9E-B672-D8E2307A3FB0"},
      {"ICoreWebView2BasicAuthenticationRequestedEventHandler",
       interface_id<ICoreWebView2BasicAuthenticationRequestedEventHandler>(),
       "58B4D6C2-18D4-497E-B39B-9A96533FA278"},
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
      // The requests of a page and the later interfaces they come through.
      SLOT(ICoreWebView2, add_ScriptDialogOpening, 21),
      SLOT(ICoreWebView2, add_PermissionRequested, 23),
      SLOT(ICoreWebView2, add_NewWindowRequested, 44),
      SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
      SLOT(ICoreWebView2_10, add_WebResourceResponseReceived, 61),
      SLOT(ICoreWebView2_10, remove_WebResourceResponseReceived, 62),
      SLOT(ICoreWebView2_10, NavigateWithWebResourceRequest, 63),
      SLOT(ICoreWebView2_10, add_DOMContentLoaded, 64),
      SLOT(ICoreWebView2_10, remove_DOMContentLoaded, 65),
      SLOT(ICoreWebView2_10, get_CookieManager, 66),
      SLOT(ICoreWebView2_10, get_Environment, 67),
      SLOT(ICoreWebView2_10, TrySuspend, 68),
      SLOT(ICoreWebView2_10, Resume, 69),
      SLOT(ICoreWebView2_10, get_IsSuspended, 70),
      SLOT(ICoreWebView2_10, SetVirtualHostNameToFolderMapping, 71),
      SLOT(ICoreWebView2_10, ClearVirtualHostNameToFolderMapping, 72),
      SLOT(ICoreWebView2_10, add_FrameCreated, 73),
      SLOT(ICoreWebView2_10, remove_FrameCreated, 74),
      SLOT(ICoreWebView2_10, add_DownloadStarting, 75),
      SLOT(ICoreWebView2_10, remove_DownloadStarting, 76),
      SLOT(ICoreWebView2_10, add_ClientCertificateRequested, 77),
      SLOT(ICoreWebView2_10, remove_ClientCertificateRequested, 78),
      SLOT(ICoreWebView2_10, OpenTaskManagerWindow, 79),
      SLOT(ICoreWebView2_10, PrintToPdf, 80),
      SLOT(ICoreWebView2_10, add_IsMutedChanged, 81),
      SLOT(ICoreWebView2_10, remove_IsMutedChanged, 82),
      SLOT(ICoreWebView2_10, get_IsMuted, 83),
      SLOT(ICoreWebView2_10, put_IsMuted, 84),
      SLOT(ICoreWebView2_10, add_IsDocumentPlayingAudioChanged, 85),
      SLOT(ICoreWebView2_10, remove_IsDocumentPlayingAudioChanged, 86),
      SLOT(ICoreWebView2_10, get_IsDocumentPlayingAudio, 87),
      SLOT(ICoreWebView2_10, add_IsDefaultDownloadDialogOpenChanged, 88),
      SLOT(ICoreWebView2_10, remove_IsDefaultDownloadDialogOpenChanged, 89),
      SLOT(ICoreWebView2_10, get_IsDefaultDownloadDialogOpen, 90),
      SLOT(ICoreWebView2_10, OpenDefaultDownloadDialog, 91),
      SLOT(ICoreWebView2_10, CloseDefaultDownloadDialog, 92),
      SLOT(ICoreWebView2_10, get_DefaultDownloadDialogCornerAlignment, 93),
      SLOT(ICoreWebView2_10, put_DefaultDownloadDialogCornerAlignment, 94),
      SLOT(ICoreWebView2_10, get_DefaultDownloadDialogMargin, 95),
      SLOT(ICoreWebView2_10, put_DefaultDownloadDialogMargin, 96),
      SLOT(ICoreWebView2_10, add_BasicAuthenticationRequested, 97),
      SLOT(ICoreWebView2_10, remove_BasicAuthenticationRequested, 98),
      SLOT(ICoreWebView2Controller4, get_DefaultBackgroundColor, 26),
      SLOT(ICoreWebView2Controller4, put_DefaultBackgroundColor, 27),
      SLOT(ICoreWebView2Controller4, get_RasterizationScale, 28),
      SLOT(ICoreWebView2Controller4, put_RasterizationScale, 29),
      SLOT(ICoreWebView2Controller4, get_ShouldDetectMonitorScaleChanges, 30),
      SLOT(ICoreWebView2Controller4, put_ShouldDetectMonitorScaleChanges, 31),
      SLOT(ICoreWebView2Controller4, add_RasterizationScaleChanged, 32),
      SLOT(ICoreWebView2Controller4, remove_RasterizationScaleChanged, 33),
      SLOT(ICoreWebView2Controller4, get_BoundsMode, 34),
      SLOT(ICoreWebView2Controller4, put_BoundsMode, 35),
      SLOT(ICoreWebView2Controller4, get_AllowExternalDrop, 36),
      SLOT(ICoreWebView2Controller4, put_AllowExternalDrop, 37),
      SLOT(ICoreWebView2Deferral, Complete, 3),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, get_Uri, 3),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, get_Kind, 4),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, get_Message, 5),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, Accept, 6),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, get_DefaultText, 7),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, get_ResultText, 8),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, put_ResultText, 9),
      SLOT(ICoreWebView2ScriptDialogOpeningEventArgs, GetDeferral, 10),
      SLOT(ICoreWebView2ScriptDialogOpeningEventHandler, Invoke, 3),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, get_Uri, 3),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind, 4),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, get_IsUserInitiated, 5),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, get_State, 6),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, put_State, 7),
      SLOT(ICoreWebView2PermissionRequestedEventArgs, GetDeferral, 8),
      SLOT(ICoreWebView2PermissionRequestedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, 3),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow, 4),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow, 5),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Handled, 7),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated, 8),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, GetDeferral, 9),
      SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures, 10),
      SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke, 3),
      SLOT(ICoreWebView2DownloadStartingEventArgs, get_DownloadOperation, 3),
      SLOT(ICoreWebView2DownloadStartingEventArgs, get_Cancel, 4),
      SLOT(ICoreWebView2DownloadStartingEventArgs, put_Cancel, 5),
      SLOT(ICoreWebView2DownloadStartingEventArgs, get_ResultFilePath, 6),
      SLOT(ICoreWebView2DownloadStartingEventArgs, put_ResultFilePath, 7),
      SLOT(ICoreWebView2DownloadStartingEventArgs, get_Handled, 8),
      SLOT(ICoreWebView2DownloadStartingEventArgs, put_Handled, 9),
      SLOT(ICoreWebView2DownloadStartingEventArgs, GetDeferral, 10),
      SLOT(ICoreWebView2DownloadStartingEventHandler, Invoke, 3),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, get_Uri, 3),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, get_Challenge, 4),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, get_Response, 5),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, get_Cancel, 6),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, put_Cancel, 7),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventArgs, GetDeferral, 8),
      SLOT(ICoreWebView2BasicAuthenticationRequestedEventHandler, Invoke, 3),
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
