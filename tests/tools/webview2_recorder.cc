// Stand-in WebView2Loader.dll of the tests: a make-believe WebView2 Runtime whose environment,
// controller options, controller, web view and settings objects record every call the display
// makes, with its arguments, as JSON lines appended to the file named by PELTO_WEBVIEW2_RECORD.
//
// The objects are built from plain tables of function pointers, slot by slot as the public API
// lays them out, without the display's declarations: a method that the display's header puts in
// the wrong slot lands here on another function, which shows in the record ("unexpected"). The
// display's own objects (the environment options, the completion handlers) are called the same
// way, through their slot numbers.
//
// Like the real runtime, completions are delivered later, from the thread's message dispatching
// (a message to a window of this library), never inside the call that was given the handler.
// Like it, the environment call makes the user data folder it is given, and fails without one.
//
// PELTO_WEBVIEW2_FAULT="KIND:NAME" makes one thing go wrong (several, with commas between them):
//   fail:METHOD       the method returns E_FAIL (0x80004005)
//   deliver:CALL      the completion of CALL carries E_ACCESSDENIED (0x80070005) and no object
//   null:CALL         the completion of CALL carries S_OK and no object
//   missing:INTERFACE QueryInterface refuses INTERFACE
//   quit:CALL         instead of completing CALL, a quit message is posted to the thread
//   destroy:METHOD    during METHOD, the controller's parent window is destroyed, as code of
//                     any module in the process could do
//   destroy-later:METHOD
//                     the same from the thread's message dispatching after METHOD
//   hold:CALL         the completion of CALL never comes, as from a runtime that accepted the call
//                     and hangs
//   resize:METHOD     during METHOD, the controller's parent window is made 100 pixels smaller
//                     each way, as a user or the system may resize it while creation waits
//
// PELTO_WEBVIEW2_COMMANDS names a file that the stand-in reads every 100 ms from the thread's
// message dispatching, carrying out each new line once, in order, so that a test chooses the
// moment of each engine fault:
//   process-failed KIND [EXIT_CODE]
//                     raise the web view's ProcessFailed of KIND (browser, render, unresponsive,
//                     frame-render, utility, sandbox-helper, gpu, ppapi-plugin, ppapi-broker,
//                     unknown)
//   hang              the page stops running script: ExecuteScript completes no more until the
//                     renderer ends
//   slow MS           the page is busy: ExecuteScript completes MS milliseconds after the call
//   fault KIND:NAME   from now on the fault of PELTO_WEBVIEW2_FAULT is this one ("fault none": no
//                     fault)
//   hang reported MS  the same, and the runtime reports the renderer unresponsive every MS
//                     milliseconds meanwhile
//   server MS | never an http address's document arrives MS milliseconds after its navigation
//                     started, or never (see "navigations" below)
//   page-navigates [URI]
//                     the page navigates itself (see "navigations" below)
//   marker on | off   the till's page has its marker, or not (see "the page" below)
//   worker on | off   a page of the page address's origin has registered a service worker, or
//                     the worker's own update has removed it (see "service workers" below)
//   page-stops        the page puts a page of its own in its place, at its address, without the
//                     marker, that cancels every navigation it starts itself, as window.stop()
//                     does (see "navigations" below)
//   end-process KIND  the helper process of KIND (renderer, spare renderer, frame renderer, gpu)
//                     ends, as a crash would end it
//   browser-crash ORDER MS
//                     the browser process goes (see "the browser's end" below)
// The environment's process list (GetProcessInfos, and GetProcessExtendedInfos with the frames
// each draws) holds the page's renderer, a spare renderer, a campaign frame's renderer and a GPU
// process, real processes of the stand-in's own (rundll32 of this library), which end with the
// display at the latest. A renderer that ends is told of as the runtime does: "process ended",
// then the page's with ProcessFailed (render process exited), the frame's with frame render
// process exited, the spare one not at all; the next list has a new one.
//
// Every line carries "ms", the milliseconds since the stand-in was loaded.
//
// PELTO_WEBVIEW2_RAISE="EVENT:VALUE,..." has the web view raise the page's requests, in that
// order, from the message dispatching after Navigate: ScriptDialogOpening:KIND,
// PermissionRequested:KIND (the API's numbers), NewWindowRequested:USER_INITIATED,
// DownloadStarting:0, BasicAuthenticationRequested:0, and those of later runtimes:
// ClientCertificateRequested:0, ContextMenuRequested:0 (a menu of the runtime's names, with a
// submenu), LaunchingExternalUriScheme:USER_INITIATED, SaveAsUIShowing:0,
// ScreenCaptureStarting:0. Each is recorded as "raised" with what the display's handlers
// answered through the event's arguments; the context menu's answer includes what is left of it.
//
// PELTO_WEBVIEW2_MISSING="INTERFACE,..." has QueryInterface refuse each interface named, as a
// runtime older than them does.
//
// PELTO_WEBVIEW2_BROWSER_WINDOW=1 has the controller put a window of another thread over the
// parent's whole client area, as the runtime's browser process does with windows of its own.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// ---- interface IDs, as the public API spells them ----

const std::pair<const char*, const wchar_t*> kInterfaceIds[] = {
    {"IUnknown", L"{00000000-0000-0000-C000-000000000046}"},
    {"ICoreWebView2Environment", L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
    {"ICoreWebView2Environment2", L"{41F3632B-5EF4-404F-AD82-2D606C5A9A21}"},
    {"ICoreWebView2Environment3", L"{80A22AE3-BE7C-4CE2-AFE1-5A50056CDEEB}"},
    {"ICoreWebView2Environment4", L"{20944379-6DCF-41D6-A0A0-ABC0FC50DE0D}"},
    {"ICoreWebView2Environment5", L"{319E423D-E0D7-4B8D-9254-AE9475DE9B17}"},
    {"ICoreWebView2Environment6", L"{E59EE362-ACBD-4857-9A8E-D3644D9459A9}"},
    {"ICoreWebView2Environment7", L"{43C22296-3BBD-43A4-9C00-5C0DF6DD29A2}"},
    {"ICoreWebView2Environment8", L"{D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF}"},
    {"ICoreWebView2Environment9", L"{F06F41BF-4B5A-49D8-B9F6-FA16CD29F274}"},
    {"ICoreWebView2Environment10", L"{EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0}"},
    {"ICoreWebView2EnvironmentOptions", L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
    {"ICoreWebView2EnvironmentOptions2", L"{FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2}"},
    {"ICoreWebView2ControllerOptions", L"{12AAE616-8CCB-44EC-BCB3-EB1831881635}"},
    {"ICoreWebView2ControllerOptions2", L"{06C991D8-9E7E-11ED-A8FC-0242AC120002}"},
    {"ICoreWebView2Controller", L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
    {"ICoreWebView2", L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
    {"ICoreWebView2Settings", L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
    {"ICoreWebView2Settings2", L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
    {"ICoreWebView2Settings3", L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
    {"ICoreWebView2Settings4", L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
    {"ICoreWebView2Settings5", L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
    {"ICoreWebView2Settings6", L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
     L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
     L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
     L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
    {"ICoreWebView2ProcessFailedEventArgs", L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
    {"ICoreWebView2ProcessFailedEventArgs2", L"{4DAB9422-46FA-4C3E-A5D2-41D2071D3680}"},
    {"ICoreWebView2ProcessFailedEventHandler", L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
    {"ICoreWebView2ExecuteScriptCompletedHandler", L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
    {"ICoreWebView2ProcessInfo", L"{84FA7612-3F3D-4FBF-889D-FAD000492D72}"},
    {"ICoreWebView2ProcessInfoCollection", L"{402B99CD-A0CC-4FA5-B7A5-51D86A1D2339}"},
    // navigations, the browser's end and the processes' frames
    {"ICoreWebView2Environment11", L"{F0913DC6-A0EC-42EF-9805-91DFF3A2966A}"},
    {"ICoreWebView2Environment12", L"{F503DB9B-739F-48DD-B151-FDFCF253F54E}"},
    {"ICoreWebView2Environment13", L"{AF641F58-72B2-11EE-B962-0242AC120002}"},
    {"ICoreWebView2NavigationStartingEventHandler", L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
    {"ICoreWebView2ContentLoadingEventHandler", L"{364471E7-F2BE-4910-BDBA-D72077D51C4B}"},
    {"ICoreWebView2NavigationCompletedEventHandler", L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
    {"ICoreWebView2BrowserProcessExitedEventHandler", L"{FA504257-A216-4911-A860-FE8825712861}"},
    {"ICoreWebView2GetProcessExtendedInfosCompletedHandler",
     L"{F45E55AA-3BC2-11EE-BE56-0242AC120002}"},
    {"ICoreWebView2ProcessExtendedInfoCollection", L"{32EFA696-407A-11EE-BE56-0242AC120002}"},
    {"ICoreWebView2ProcessExtendedInfo", L"{AF4C4C2E-45DB-11EE-BE56-0242AC120002}"},
    {"ICoreWebView2FrameInfoCollection", L"{8F834154-D38E-4D90-AFFB-6800A7272839}"},
    {"ICoreWebView2FrameInfoCollectionIterator", L"{1BF89E2D-1B2B-4629-B28F-05099B41BB03}"},
    {"ICoreWebView2FrameInfo", L"{DA86B8A1-BDF3-4F11-9955-528CEFA59727}"},
    {"ICoreWebView2FrameInfo2", L"{56F85CFA-72C4-11EE-B962-0242AC120002}"},
    // the page's requests
    {"ICoreWebView2_2", L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
    {"ICoreWebView2_3", L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
    {"ICoreWebView2_4", L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"},
    {"ICoreWebView2_5", L"{BEDB11B8-D63C-11EB-B8BC-0242AC130003}"},
    {"ICoreWebView2_6", L"{499AADAC-D92C-4589-8A75-111BFC167795}"},
    {"ICoreWebView2_7", L"{79C24D83-09A3-45AE-9418-487F32A58740}"},
    {"ICoreWebView2_8", L"{E9632730-6E1E-43AB-B7B8-7B2C9E62E094}"},
    {"ICoreWebView2_9", L"{4D7B2EAB-9FDC-468D-B998-A9260B5ED651}"},
    {"ICoreWebView2_10", L"{B1690564-6F5A-4983-8E48-31D1143FECDB}"},
    {"ICoreWebView2Controller2", L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
    {"ICoreWebView2Controller3", L"{F9614724-5D2B-41DC-AEF7-73D62B51543B}"},
    {"ICoreWebView2Controller4", L"{97D418D5-A426-4E49-A151-E1A10F327D9E}"},
    {"ICoreWebView2ScriptDialogOpeningEventHandler", L"{EF381BF9-AFA8-4E37-91C4-8AC48524BDFB}"},
    {"ICoreWebView2PermissionRequestedEventHandler", L"{15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD}"},
    {"ICoreWebView2NewWindowRequestedEventHandler", L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
    {"ICoreWebView2DownloadStartingEventHandler", L"{EFEDC989-C396-41CA-83F7-07F845A55724}"},
    {"ICoreWebView2BasicAuthenticationRequestedEventHandler",
     L"{58B4D6C2-18D4-497E-B39B-9A96533FA278}"},
    // the answers of later runtimes
    {"ICoreWebView2_11", L"{0BE78E56-C193-4051-B943-23B460C08BDB}"},
    {"ICoreWebView2_18", L"{7A626017-28BE-49B2-B865-3BA2B3522D90}"},
    {"ICoreWebView2_25", L"{B5A86092-DF50-5B4F-A17B-6C8F8B40B771}"},
    {"ICoreWebView2_27", L"{00FBE33B-8C07-517C-AA23-0DDD4B5F6FA0}"},
    {"ICoreWebView2Settings7", L"{488DC902-35EF-42D2-BC7D-94B65C4BC49C}"},
    {"ICoreWebView2ClientCertificateRequestedEventHandler",
     L"{D7175BA2-BCC3-11EB-8529-0242AC130003}"},
    {"ICoreWebView2ContextMenuRequestedEventHandler", L"{04D3FE1D-AB87-42FB-A898-DA241D35B63C}"},
    {"ICoreWebView2LaunchingExternalUriSchemeEventHandler",
     L"{74F712E0-8165-43A9-A13F-0CCE597E75DF}"},
    {"ICoreWebView2SaveAsUIShowingEventHandler", L"{6BAA177E-3A2E-5CCF-9A13-FAD676CD0522}"},
    {"ICoreWebView2ScreenCaptureStartingEventHandler", L"{E24FF05A-1DB5-59D9-89F3-3C864268DB4A}"},
};

IID id_of(const std::string& name) {
  for (const auto& [known, text] : kInterfaceIds) {
    IID id;
    if (name == known && SUCCEEDED(IIDFromString(text, &id))) return id;
  }
  return IID{};
}

std::string name_of(REFIID id) {
  for (const auto& [known, text] : kInterfaceIds) {
    if (id_of(known) == id) return known;
  }
  wchar_t text[40] = {};
  StringFromGUID2(id, text, 40);
  char narrow[40] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
  return narrow;
}

// ---- the record ----

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), n, nullptr, nullptr);
  return result;
}

std::wstring environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

DWORD ui_thread = 0;
const ULONGLONG loaded_at = GetTickCount64();

void record(json entry) {
  entry["ms"] = GetTickCount64() - loaded_at;
  static const std::wstring path = environment(L"PELTO_WEBVIEW2_RECORD");
  if (path.empty()) return;
  if (ui_thread != 0 && GetCurrentThreadId() != ui_thread) entry["other_thread"] = true;
  // Opened for every line, so that each line is on disk at once whatever ends the process.
  const std::string line = entry.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// The fault asked for: PELTO_WEBVIEW2_FAULT, then whatever a "fault" command sets.
std::string& wanted_fault() {
  static std::string wanted = utf8(environment(L"PELTO_WEBVIEW2_FAULT").c_str());
  return wanted;
}

// Several faults at once are named with commas between them.
bool fault(const char* kind, const std::string& name) {
  std::string wanted(1, ',');
  wanted.append(wanted_fault()).append(1, ',');
  std::string item(1, ',');
  item.append(kind).append(1, ':').append(name).append(1, ',');
  return wanted.find(item) != std::string::npos;
}

// Whether PELTO_WEBVIEW2_MISSING names the interface.
bool missing(const std::string& name) {
  static const std::vector<std::string> listed = [] {
    std::vector<std::string> names;
    std::string text = utf8(environment(L"PELTO_WEBVIEW2_MISSING").c_str());
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find(',', start), text.size());
      names.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return names;
  }();
  return !name.empty() && std::find(listed.begin(), listed.end(), name) != listed.end();
}

// ---- calling the display's own objects through their slots ----

template <typename Result, typename... Args>
Result call_slot(void* object, std::size_t slot, Args... args) {
  void** vtable = *static_cast<void***>(object);
  using Function = Result(STDMETHODCALLTYPE*)(void*, Args...);
  return reinterpret_cast<Function>(vtable[slot])(object, args...);
}

// Which of the named interfaces the object answers QueryInterface for.
json answers(void* object, std::initializer_list<const char*> names) {
  json result = json::object();
  for (const char* name : names) {
    const IID id = id_of(name);
    void* answer = nullptr;
    const HRESULT hr = call_slot<HRESULT>(object, 0, &id, &answer);
    result[name] = SUCCEEDED(hr) && answer != nullptr;
    if (answer != nullptr) call_slot<ULONG>(answer, 2);
  }
  return result;
}

json text_property(void* object, std::size_t slot) {
  wchar_t* value = nullptr;
  if (FAILED(call_slot<HRESULT>(object, slot, &value))) return "(failed)";
  json result = value != nullptr ? json(utf8(value)) : json(nullptr);
  CoTaskMemFree(value);
  return result;
}

// How the options answer for texts put to null and to empty, read after their real values:
// an unset text must come back as a null pointer.
json unset_texts(void* options) {
  const std::pair<const char*, std::size_t> texts[] = {
      {"AdditionalBrowserArguments", 3}, {"Language", 5}, {"TargetCompatibleBrowserVersion", 7}};
  json result = json::object();
  for (const auto& [name, getter] : texts) {
    call_slot<HRESULT>(options, getter + 1, static_cast<const wchar_t*>(nullptr));
    const json after_null = text_property(options, getter);
    call_slot<HRESULT>(options, getter + 1, L"");
    result[name] = {after_null, text_property(options, getter)};
  }
  return result;
}

json bool_property(void* object, std::size_t slot) {
  BOOL value = FALSE;
  if (FAILED(call_slot<HRESULT>(object, slot, &value))) return "(failed)";
  return value != FALSE;
}

// ---- later: delivery from the thread's message dispatching ----

HINSTANCE module = nullptr;
HWND mailbox = nullptr;
constexpr UINT kDeliver = WM_APP + 1;
constexpr UINT_PTR kCommandTimer = 1;

void read_commands();
void report_unresponsive();
constexpr UINT_PTR kUnresponsiveTimer = 2;

LRESULT CALLBACK mailbox_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kCommandTimer) {
    read_commands();
    return 0;
  }
  if (message == WM_TIMER && wparam == kUnresponsiveTimer) {
    report_unresponsive();
    return 0;
  }
  if (message == kDeliver) {
    auto* work = reinterpret_cast<std::function<void()>*>(lparam);
    (*work)();
    delete work;
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void later(std::function<void()> work) {
  if (mailbox == nullptr) {
    WNDCLASSW type = {};
    type.lpfnWndProc = mailbox_procedure;
    type.hInstance = module;
    type.lpszClassName = L"PeltoWebView2StandIn";
    RegisterClassW(&type);
    mailbox = CreateWindowExW(0, L"PeltoWebView2StandIn", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              module, nullptr);
    if (!environment(L"PELTO_WEBVIEW2_COMMANDS").empty()) {
      SetTimer(mailbox, kCommandTimer, 100, nullptr);
    }
  }
  PostMessageW(mailbox, kDeliver, 0,
               reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// ---- the runtime's objects ----

struct Object {
  void* const* vtable;
  LONG references;
  const char* kind;
  std::vector<std::string> interfaces;
  std::vector<Object*> owned;  // released with this object
  // controller options
  std::wstring profile_name;
  bool profile_name_set = false;
  BOOL private_mode = FALSE;
  // controller
  HWND parent = nullptr;
  // web view: the ProcessFailed handlers by token
  std::vector<std::pair<std::int64_t, void*>> failed_handlers;
  // process info, and the ProcessFailed arguments
  int process_id = 0;
  int kind_value = 0;
  int exit_code = 0;
  int reason = 0;
  // a context menu item: its name (kind_value its kind; a submenu owns its children)
  std::string item_name;
  // navigation event arguments, frame infos
  std::wstring uri;
  std::uint64_t navigation_id = 0;
  BOOL cancel = FALSE;
  BOOL success = TRUE;
  int web_error = 0;
  std::size_t position = 0;
  // web view and controller: closed with their browser, after which calls fail
  bool closed = false;
  // web view: what its DevTools session has been told (see "service workers" below)
  bool network_enabled = false;
  bool bypass_workers = false;
  // environment: the BrowserProcessExited handlers by token
  std::vector<std::pair<std::int64_t, void*>> exited_handlers;
};

std::map<std::string, long> alive;

template <std::size_t N>
Object* make(const std::array<void*, N>& vtable, const char* kind,
             std::vector<std::string> interfaces) {
  auto* object = new Object{vtable.data(), 1, kind, std::move(interfaces), {}};
  ++alive[kind];
  return object;
}

HRESULT STDMETHODCALLTYPE query_interface(Object* self, REFIID id, void** out) {
  if (out == nullptr) return E_POINTER;
  const std::string name = name_of(id);
  bool answered = false;
  for (const std::string& known : self->interfaces) {
    if (known == name && !fault("missing", name) && !missing(name)) answered = true;
  }
  record({{"call", "QueryInterface"},
          {"object", self->kind},
          {"interface", name},
          {"answered", answered}});
  if (!answered) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ++self->references;
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(Object* self) {
  return ++self->references;
}

// The one controller while it lives, for the destroy faults.
Object* controller_object = nullptr;
// The newest web view while it lives, whose ProcessFailed the commands raise.
Object* web_view_object = nullptr;

void forget_event_handlers(const Object* web_view);
void forget_navigation(const Object* web_view);
// The newest environment while it lives, whose BrowserProcessExited a browser's end raises.
Object* environment_object = nullptr;

ULONG STDMETHODCALLTYPE release(Object* self) {
  const LONG left = --self->references;
  if (left == 0) {
    if (self == controller_object) controller_object = nullptr;
    if (self == web_view_object) web_view_object = nullptr;
    for (const auto& [token, handler] : self->failed_handlers) call_slot<ULONG>(handler, 2);
    forget_event_handlers(self);
    forget_navigation(self);
    if (self == environment_object) environment_object = nullptr;
    for (const auto& [token, handler] : self->exited_handlers) call_slot<ULONG>(handler, 2);
    --alive[self->kind];
    for (Object* owned : self->owned) release(owned);
    delete self;
  }
  return left;
}

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE unexpected(Object* self) {
  record({{"call", "unexpected"}, {"object", self->kind}, {"slot", Slot}});
  return E_NOTIMPL;
}

template <std::size_t N, std::size_t... Slots>
std::array<void*, N> unexpected_slots(std::index_sequence<Slots...>) {
  return {reinterpret_cast<void*>(&unexpected<Slots>)...};
}

template <std::size_t N>
std::array<void*, N> vtable(std::initializer_list<std::pair<std::size_t, void*>> known) {
  std::array<void*, N> table = unexpected_slots<N>(std::make_index_sequence<N>());
  table[0] = reinterpret_cast<void*>(&query_interface);
  table[1] = reinterpret_cast<void*>(&add_ref);
  table[2] = reinterpret_cast<void*>(&release);
  for (const auto& [slot, function] : known) table[slot] = function;
  return table;
}

template <typename Function>
void* slot(Function function) {
  return reinterpret_cast<void*>(function);
}

// Destroys the controller's parent window, recording the display's references to the
// controller before and after.
void destroy_parent() {
  if (controller_object == nullptr) return;
  const LONG before = controller_object->references;
  const BOOL destroyed = DestroyWindow(controller_object->parent);
  record({{"call", "parent destroyed"},
          {"destroyed", destroyed != FALSE},
          {"controller_references_before", before},
          {"controller_references_after",
           controller_object != nullptr ? controller_object->references : 0}});
}

// Makes the controller's parent window 100 pixels smaller each way.
void shrink_parent() {
  if (controller_object == nullptr) return;
  RECT outer = {};
  GetWindowRect(controller_object->parent, &outer);
  SetWindowPos(controller_object->parent, nullptr, 0, 0, outer.right - outer.left - 100,
               outer.bottom - outer.top - 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client = {};
  GetClientRect(controller_object->parent, &client);
  record({{"call", "parent resized"},
          {"client", {client.left, client.top, client.right, client.bottom}}});
}

// Records the call; true when the fault asks it to fail.
bool called(const char* method, json arguments = json::object()) {
  arguments["call"] = method;
  record(std::move(arguments));
  if (fault("resize", method)) shrink_parent();
  if (fault("destroy", method)) destroy_parent();
  if (fault("destroy-later", method)) later(destroy_parent);
  return fault("fail", method);
}

// Hands the handler its result later, as the runtime does, or not at all for a quit fault.
void complete(void* handler, const char* call, Object* object, const wchar_t* text = nullptr) {
  if (fault("quit", call)) {
    record({{"call", "quit posted"}, {"during", call}});
    PostQuitMessage(0);
    if (object != nullptr) release(object);
    return;
  }
  if (fault("hold", call)) {
    record({{"call", "held"}, {"what", call}});
    if (object != nullptr) release(object);
    return;
  }
  HRESULT error = S_OK;
  if (fault("deliver", call)) error = E_ACCESSDENIED;
  if ((fault("deliver", call) || fault("null", call)) && object != nullptr) {
    release(object);
    object = nullptr;
  }
  call_slot<ULONG>(handler, 1);
  later([=] {
    record({{"call", "completed"}, {"what", call}, {"error", error}});
    if (text != nullptr) {
      call_slot<HRESULT>(handler, 3, error, text);
    } else {
      call_slot<HRESULT>(handler, 3, error, static_cast<void*>(object));
    }
    // The handler took its own reference if it wanted to keep the object.
    if (object != nullptr) release(object);
    call_slot<ULONG>(handler, 2);
  });
}

json window_facts(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return {{"handle", reinterpret_cast<std::uintptr_t>(window)},
          {"is_window", IsWindow(window) != FALSE},
          {"title", utf8(title)},
          {"top_level", GetAncestor(window, GA_ROOT) == window},
          {"own_process", process == GetCurrentProcessId()},
          {"client", {client.left, client.top, client.right, client.bottom}}};
}

// Settings: every setter is recorded under its name; the getters are not for the display.
const char* const kSettingNames[33] = {nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       "put_IsScriptEnabled",
                                       nullptr,
                                       "put_IsWebMessageEnabled",
                                       nullptr,
                                       "put_AreDefaultScriptDialogsEnabled",
                                       nullptr,
                                       "put_IsStatusBarEnabled",
                                       nullptr,
                                       "put_AreDevToolsEnabled",
                                       nullptr,
                                       "put_AreDefaultContextMenusEnabled",
                                       nullptr,
                                       "put_AreHostObjectsAllowed",
                                       nullptr,
                                       "put_IsZoomControlEnabled",
                                       nullptr,
                                       "put_IsBuiltInErrorPageEnabled",
                                       nullptr,
                                       "put_UserAgent",
                                       nullptr,
                                       "put_AreBrowserAcceleratorKeysEnabled",
                                       nullptr,
                                       "put_IsPasswordAutosaveEnabled",
                                       nullptr,
                                       "put_IsGeneralAutofillEnabled",
                                       nullptr,
                                       "put_IsPinchZoomEnabled",
                                       nullptr,
                                       "put_IsSwipeNavigationEnabled"};

template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE put_setting(Object*, BOOL value) {
  return called(kSettingNames[Slot], {{"value", value != FALSE}}) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE put_user_agent(Object*, const wchar_t* value) {
  return called("put_UserAgent", {{"value", utf8(value)}}) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE put_hidden_pdf_toolbar_items(Object*, int value) {
  return called("put_HiddenPdfToolbarItems", {{"value", value}}) ? E_FAIL : S_OK;
}

const std::array<void*, 35> kSettings = vtable<35>({
    {4, slot(&put_setting<4>)},
    {6, slot(&put_setting<6>)},
    {8, slot(&put_setting<8>)},
    {10, slot(&put_setting<10>)},
    {12, slot(&put_setting<12>)},
    {14, slot(&put_setting<14>)},
    {16, slot(&put_setting<16>)},
    {18, slot(&put_setting<18>)},
    {20, slot(&put_setting<20>)},
    {22, slot(&put_user_agent)},
    {24, slot(&put_setting<24>)},
    {26, slot(&put_setting<26>)},
    {28, slot(&put_setting<28>)},
    {30, slot(&put_setting<30>)},
    {32, slot(&put_setting<32>)},
    {34, slot(&put_hidden_pdf_toolbar_items)},
});

// ---- the page's requests: handlers registered, events raised ----

// The display's handlers by web view and event, each holding a reference, as the runtime's do
// until the web view goes.
std::map<const Object*, std::map<std::string, std::vector<void*>>> event_handlers;

void forget_event_handlers(const Object* web_view) {
  const auto found = event_handlers.find(web_view);
  if (found == event_handlers.end()) return;
  for (const auto& [event, handlers] : found->second) {
    for (void* handler : handlers) call_slot<ULONG>(handler, 2);
  }
  event_handlers.erase(found);
}

// The token is one 64-bit value.
HRESULT add_handler(Object* self, const char* event, const char* handler_interface, void* handler,
                    std::int64_t* token) {
  json arguments = {
      {"handler_answers",
       answers(handler, {"IUnknown", handler_interface,
                         "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler"})}};
  if (called((std::string("add_") + event).c_str(), arguments)) return E_FAIL;
  if (handler == nullptr || token == nullptr) return E_POINTER;
  call_slot<ULONG>(handler, 1);
  auto& handlers = event_handlers[self][event];
  handlers.push_back(handler);
  *token = static_cast<std::int64_t>(handlers.size());
  return S_OK;
}

template <const char* Event, const char* HandlerInterface>
HRESULT STDMETHODCALLTYPE add_event_handler(Object* self, void* handler, std::int64_t* token) {
  return add_handler(self, Event, HandlerInterface, handler, token);
}

constexpr char kNavigationStarting[] = "NavigationStarting";
constexpr char kContentLoading[] = "ContentLoading";
constexpr char kNavigationCompleted[] = "NavigationCompleted";
constexpr char kNavigationStartingHandler[] = "ICoreWebView2NavigationStartingEventHandler";
constexpr char kContentLoadingHandler[] = "ICoreWebView2ContentLoadingEventHandler";
constexpr char kNavigationCompletedHandler[] = "ICoreWebView2NavigationCompletedEventHandler";
constexpr char kScriptDialogOpening[] = "ScriptDialogOpening";
constexpr char kPermissionRequested[] = "PermissionRequested";
constexpr char kNewWindowRequested[] = "NewWindowRequested";
constexpr char kDownloadStarting[] = "DownloadStarting";
constexpr char kBasicAuthenticationRequested[] = "BasicAuthenticationRequested";
constexpr char kScriptDialogHandler[] = "ICoreWebView2ScriptDialogOpeningEventHandler";
constexpr char kPermissionHandler[] = "ICoreWebView2PermissionRequestedEventHandler";
constexpr char kNewWindowHandler[] = "ICoreWebView2NewWindowRequestedEventHandler";
constexpr char kDownloadHandler[] = "ICoreWebView2DownloadStartingEventHandler";
constexpr char kBasicAuthenticationHandler[] =
    "ICoreWebView2BasicAuthenticationRequestedEventHandler";

// The arguments of one raised event: what the page asked (`value`), and every answer the
// handler gave through a setter, under the property's name.
struct RaisedEvent {
  int value = 0;
  json answer = json::object();
};

std::map<const Object*, RaisedEvent> raised_events;

HRESULT copy_text(const wchar_t* text, wchar_t** out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  *out = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text, bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_request_uri(Object*, wchar_t** uri) {
  return copy_text(L"http://127.0.0.1:8090/kampanj", uri);
}

HRESULT STDMETHODCALLTYPE get_request_text(Object*, wchar_t** text) {
  return copy_text(L"från sidan", text);
}

HRESULT STDMETHODCALLTYPE get_request_value(Object* self, int* value) {
  if (value == nullptr) return E_POINTER;
  *value = raised_events[self].value;
  return S_OK;
}

// A property the handler may read back: what it set, else the runtime's default.
template <const char* Property>
HRESULT STDMETHODCALLTYPE get_answer(Object* self, int* value) {
  if (value == nullptr) return E_POINTER;
  const json& answer = raised_events[self].answer;
  *value = answer.contains(Property) ? answer[Property].get<int>() : 0;
  return S_OK;
}

template <const char* Property>
HRESULT STDMETHODCALLTYPE put_answer(Object* self, int value) {
  raised_events[self].answer[Property] = value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE put_answer_text(Object* self, const wchar_t* text) {
  raised_events[self].answer["ResultText"] = text != nullptr ? json(utf8(text)) : json(nullptr);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_answer_text(Object* self, wchar_t** text) {
  if (text == nullptr) return E_POINTER;
  const json& answer = raised_events[self].answer;
  if (!answer.contains("ResultText") || answer["ResultText"].is_null()) {
    *text = nullptr;
    return S_OK;
  }
  const std::string narrow = answer["ResultText"].get<std::string>();
  std::wstring wide(narrow.size() + 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, narrow.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  return copy_text(wide.c_str(), text);
}

HRESULT STDMETHODCALLTYPE accept(Object* self) {
  raised_events[self].answer["accepted"] = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE put_new_window(Object* self, void* web_view) {
  raised_events[self].answer["NewWindow"] = web_view != nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_new_window(Object*, void** web_view) {
  if (web_view == nullptr) return E_POINTER;
  *web_view = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_request_true(Object*, BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = TRUE;
  return S_OK;
}

constexpr char kHandled[] = "Handled";
constexpr char kCancel[] = "Cancel";
constexpr char kState[] = "State";

// The slots as the public API lays them out; a deferral, the download operation, the window
// features and the login response are not for the display, and land on "unexpected".
const std::array<void*, 11> kScriptDialogArgs = vtable<11>({
    {3, slot(&get_request_uri)},
    {4, slot(&get_request_value)},
    {5, slot(&get_request_text)},
    {6, slot(&accept)},
    {7, slot(&get_request_text)},
    {8, slot(&get_answer_text)},
    {9, slot(&put_answer_text)},
});

const std::array<void*, 9> kPermissionArgs = vtable<9>({
    {3, slot(&get_request_uri)},
    {4, slot(&get_request_value)},
    {5, slot(&get_request_true)},
    {6, slot(&get_answer<kState>)},
    {7, slot(&put_answer<kState>)},
});

const std::array<void*, 11> kNewWindowArgs = vtable<11>({
    {3, slot(&get_request_uri)},
    {4, slot(&put_new_window)},
    {5, slot(&get_new_window)},
    {6, slot(&put_answer<kHandled>)},
    {7, slot(&get_answer<kHandled>)},
    {8, slot(&get_request_value)},
});

const std::array<void*, 11> kDownloadArgs = vtable<11>({
    {4, slot(&get_answer<kCancel>)},
    {5, slot(&put_answer<kCancel>)},
    {6, slot(&get_request_text)},
    {8, slot(&get_answer<kHandled>)},
    {9, slot(&put_answer<kHandled>)},
});

const std::array<void*, 9> kBasicAuthenticationArgs = vtable<9>({
    {3, slot(&get_request_uri)},
    {4, slot(&get_request_text)},
    {6, slot(&get_answer<kCancel>)},
    {7, slot(&put_answer<kCancel>)},
});

template <std::size_t N>
void raise(Object* web_view, const std::string& event, int value,
           const std::array<void*, N>& args_vtable,
           const std::function<void(Object*)>& prepare = {},
           const std::function<void(Object*, json&)>& finish = {}) {
  Object* args = make(args_vtable, "event args", {"IUnknown"});
  raised_events[args].value = value;
  if (prepare) prepare(args);
  std::vector<void*> handlers;
  if (const auto found = event_handlers.find(web_view); found != event_handlers.end()) {
    if (const auto named = found->second.find(event); named != found->second.end()) {
      handlers = named->second;
    }
  }
  json results = json::array();
  for (void* handler : handlers) results.push_back(call_slot<HRESULT>(handler, 3, web_view, args));
  if (finish) finish(args, raised_events[args].answer);
  record({{"call", "raised"},
          {"event", event},
          {"value", value},
          {"handler_results", results},
          {"answer", raised_events[args].answer}});
  raised_events.erase(args);
  release(args);
}

// ---- the answers of later runtimes: certificates, the context menu, other programs, Save as,
// screen capture ----

constexpr char kClientCertificateRequested[] = "ClientCertificateRequested";
constexpr char kContextMenuRequested[] = "ContextMenuRequested";
constexpr char kLaunchingExternalUriScheme[] = "LaunchingExternalUriScheme";
constexpr char kSaveAsUIShowing[] = "SaveAsUIShowing";
constexpr char kScreenCaptureStarting[] = "ScreenCaptureStarting";
constexpr char kClientCertificateHandler[] = "ICoreWebView2ClientCertificateRequestedEventHandler";
constexpr char kContextMenuHandler[] = "ICoreWebView2ContextMenuRequestedEventHandler";
constexpr char kLaunchingHandler[] = "ICoreWebView2LaunchingExternalUriSchemeEventHandler";
constexpr char kSaveAsHandler[] = "ICoreWebView2SaveAsUIShowingEventHandler";
constexpr char kScreenCaptureHandler[] = "ICoreWebView2ScreenCaptureStartingEventHandler";
constexpr char kSuppressDefaultDialog[] = "SuppressDefaultDialog";
constexpr char kAllowReplace[] = "AllowReplace";
constexpr char kKind[] = "Kind";
constexpr char kSelectedCommandId[] = "SelectedCommandId";

HRESULT STDMETHODCALLTYPE get_certificate_host(Object*, wchar_t** host) {
  return copy_text(L"kassa.test", host);
}

HRESULT STDMETHODCALLTYPE get_certificate_port(Object*, int* port) {
  if (port == nullptr) return E_POINTER;
  *port = 443;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_request_false(Object*, BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_selected_certificate(Object*, void** certificate) {
  if (certificate == nullptr) return E_POINTER;
  *certificate = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE put_selected_certificate(Object* self, void* certificate) {
  raised_events[self].answer["SelectedCertificate"] = certificate != nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_external_uri(Object*, wchar_t** uri) {
  return copy_text(L"mailto:kund@example.com", uri);
}

HRESULT STDMETHODCALLTYPE get_initiating_origin(Object*, wchar_t** origin) {
  return copy_text(L"http://127.0.0.1:8090", origin);
}

HRESULT STDMETHODCALLTYPE get_user_initiated(Object* self, BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = raised_events[self].value != 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_mime_type(Object*, wchar_t** type) {
  return copy_text(L"text/html", type);
}

HRESULT STDMETHODCALLTYPE put_save_as_path(Object* self, const wchar_t* path) {
  raised_events[self].answer["SaveAsFilePath"] = path != nullptr ? json(utf8(path)) : json(nullptr);
  return S_OK;
}

// The slots as the public API lays them out; deferrals, the certificate lists, the frame's
// information and the menu's target are not for the display, and land on "unexpected".
const std::array<void*, 15> kClientCertificateArgs = vtable<15>({
    {3, slot(&get_certificate_host)},
    {4, slot(&get_certificate_port)},
    {5, slot(&get_request_false)},
    {8, slot(&get_selected_certificate)},
    {9, slot(&put_selected_certificate)},
    {10, slot(&get_answer<kCancel>)},
    {11, slot(&put_answer<kCancel>)},
    {12, slot(&get_answer<kHandled>)},
    {13, slot(&put_answer<kHandled>)},
});

const std::array<void*, 9> kLaunchingArgs = vtable<9>({
    {3, slot(&get_external_uri)},
    {4, slot(&get_initiating_origin)},
    {5, slot(&get_user_initiated)},
    {6, slot(&get_answer<kCancel>)},
    {7, slot(&put_answer<kCancel>)},
});

const std::array<void*, 15> kSaveAsArgs = vtable<15>({
    {3, slot(&get_mime_type)},
    {4, slot(&put_answer<kCancel>)},
    {5, slot(&get_answer<kCancel>)},
    {6, slot(&put_answer<kSuppressDefaultDialog>)},
    {7, slot(&get_answer<kSuppressDefaultDialog>)},
    {9, slot(&put_save_as_path)},
    {11, slot(&put_answer<kAllowReplace>)},
    {12, slot(&get_answer<kAllowReplace>)},
    {13, slot(&put_answer<kKind>)},
    {14, slot(&get_answer<kKind>)},
});

const std::array<void*, 9> kScreenCaptureArgs = vtable<9>({
    {3, slot(&get_answer<kCancel>)},
    {4, slot(&put_answer<kCancel>)},
    {5, slot(&get_answer<kHandled>)},
    {6, slot(&put_answer<kHandled>)},
});

// The context menu: a collection of items, each with the runtime's unlocalized name and kind,
// counted and indexed like the process list.
HRESULT STDMETHODCALLTYPE get_count(Object* self, UINT32* value);
HRESULT STDMETHODCALLTYPE get_value_at_index(Object* self, UINT32 index, void** value);

HRESULT STDMETHODCALLTYPE get_item_name(Object* self, wchar_t** name) {
  return copy_text(std::wstring(self->item_name.begin(), self->item_name.end()).c_str(), name);
}

HRESULT STDMETHODCALLTYPE get_item_kind(Object* self, int* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = self->kind_value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_item_children(Object* self, void** children) {
  if (children == nullptr) return E_POINTER;
  *children = nullptr;
  if (self->kind_value != 4 || self->owned.empty()) return S_OK;
  add_ref(self->owned.front());
  *children = self->owned.front();
  return S_OK;
}

const std::array<void*, 16> kMenuItem = vtable<16>({
    {3, slot(&get_item_name)},
    {4, slot(&get_item_name)},
    {8, slot(&get_item_kind)},
    {13, slot(&get_item_children)},
});

HRESULT STDMETHODCALLTYPE remove_value_at_index(Object* self, UINT32 index) {
  if (index >= self->owned.size()) return E_INVALIDARG;
  release(self->owned[index]);
  self->owned.erase(self->owned.begin() + index);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE insert_value_at_index(Object* self, UINT32, void*) {
  record({{"call", "menu item inserted"}, {"object", self->kind}});
  return E_NOTIMPL;
}

const std::array<void*, 7> kMenuItems = vtable<7>({
    {3, slot(&get_count)},
    {4, slot(&get_value_at_index)},
    {5, slot(&remove_value_at_index)},
    {6, slot(&insert_value_at_index)},
});

// The menu as the runtime builds it for a link and an image in a page: "-" a separator, a
// submenu `{"name": [...]}`.
const json kRuntimeMenu = json::parse(R"([
  "back", "forward", "reload", "-", "saveAs", "print", "createQrCode", "-",
  "openLinkInNewWindow", "saveLinkAs", "copyLinkLocation", "-", "saveImageAs", "copyImage", "-",
  {"moreTools": ["webCapture", "selectAll"]}, "-", "inspectElement"
])");

Object* make_menu(const json& entries) {
  Object* items =
      make(kMenuItems, "menu items", {"IUnknown", "ICoreWebView2ContextMenuItemCollection"});
  for (const json& entry : entries) {
    Object* item = make(kMenuItem, "menu item", {"IUnknown", "ICoreWebView2ContextMenuItem"});
    if (entry.is_object()) {
      item->item_name = entry.begin().key();
      item->kind_value = 4;  // submenu
      item->owned.push_back(make_menu(entry.begin().value()));
    } else {
      item->item_name = entry == "-" ? std::string() : entry.get<std::string>();
      item->kind_value = entry == "-" ? 3 : 0;  // separator, command
    }
    items->owned.push_back(item);
  }
  return items;
}

json menu_of(const Object* items) {
  json entries = json::array();
  for (const Object* item : items->owned) {
    if (item->kind_value == 4) {
      entries.push_back({{item->item_name, menu_of(item->owned.front())}});
    } else {
      entries.push_back(item->kind_value == 3 ? std::string("-") : item->item_name);
    }
  }
  return entries;
}

HRESULT STDMETHODCALLTYPE get_menu_items(Object* self, void** items) {
  if (items == nullptr) return E_POINTER;
  add_ref(self->owned.front());
  *items = self->owned.front();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_menu_location(Object*, POINT* location) {
  if (location == nullptr) return E_POINTER;
  *location = POINT{400, 300};
  return S_OK;
}

const std::array<void*, 11> kContextMenuArgs = vtable<11>({
    {3, slot(&get_menu_items)},
    {5, slot(&get_menu_location)},
    {6, slot(&put_answer<kSelectedCommandId>)},
    {7, slot(&get_answer<kSelectedCommandId>)},
    {8, slot(&put_answer<kHandled>)},
    {9, slot(&get_answer<kHandled>)},
});

// Raises one of the events above; false for another name.
bool raise_later_event(Object* web_view, const std::string& event, int value) {
  if (event == kClientCertificateRequested) {
    raise(web_view, event, value, kClientCertificateArgs);
  } else if (event == kLaunchingExternalUriScheme) {
    raise(web_view, event, value, kLaunchingArgs);
  } else if (event == kSaveAsUIShowing) {
    raise(web_view, event, value, kSaveAsArgs);
  } else if (event == kScreenCaptureStarting) {
    raise(web_view, event, value, kScreenCaptureArgs);
  } else if (event == kContextMenuRequested) {
    raise(
        web_view, event, value, kContextMenuArgs,
        [](Object* args) { args->owned.push_back(make_menu(kRuntimeMenu)); },
        [](Object* args, json& answer) { answer["menu"] = menu_of(args->owned.front()); });
  } else {
    return false;
  }
  return true;
}

// The events that PELTO_WEBVIEW2_RAISE names, raised later, one after the other.
void raise_requested_events(Object* web_view) {
  const std::string wanted = utf8(environment(L"PELTO_WEBVIEW2_RAISE").c_str());
  std::size_t start = 0;
  while (start < wanted.size()) {
    std::size_t end = wanted.find(',', start);
    if (end == std::string::npos) end = wanted.size();
    const std::string item = wanted.substr(start, end - start);
    start = end + 1;
    const std::size_t colon = item.find(':');
    const std::string event = item.substr(0, colon);
    const int value = colon == std::string::npos ? 0 : std::atoi(item.c_str() + colon + 1);
    add_ref(web_view);
    later([=] {
      if (event == kScriptDialogOpening)
        raise(web_view, event, value, kScriptDialogArgs);
      else if (event == kPermissionRequested)
        raise(web_view, event, value, kPermissionArgs);
      else if (event == kNewWindowRequested)
        raise(web_view, event, value, kNewWindowArgs);
      else if (event == kDownloadStarting)
        raise(web_view, event, value, kDownloadArgs);
      else if (event == kBasicAuthenticationRequested)
        raise(web_view, event, value, kBasicAuthenticationArgs);
      else if (raise_later_event(web_view, event, value))
        ;
      else
        record({{"call", "raised"}, {"event", event}, {"unknown", true}});
      release(web_view);
    });
  }
}

// `by_page`: the page starts it itself (its script's reload or link), not the display.
// `stops`: its document is the page of "page-stops".
void start_navigation(Object* web_view, const std::wstring& uri, bool by_page = false,
                      bool stops = false);

// What a web view or controller whose browser has gone answers, as the runtime documents it.
constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

HRESULT closed_call(const char* method, json arguments = json::object()) {
  arguments["call"] = method;
  arguments["closed"] = true;
  record(std::move(arguments));
  return kClosed;
}

// Controller4: the drops the web view would take from outside.
HRESULT STDMETHODCALLTYPE put_allow_external_drop(Object*, BOOL value) {
  return called("put_AllowExternalDrop", {{"value", value != FALSE}}) ? E_FAIL : S_OK;
}

// Web view.
HRESULT STDMETHODCALLTYPE get_settings(Object* self, void** settings) {
  if (called("get_Settings")) return E_FAIL;
  if (self->owned.empty()) {
    self->owned.push_back(
        make(kSettings, "settings",
             {"IUnknown", "ICoreWebView2Settings", "ICoreWebView2Settings2",
              "ICoreWebView2Settings3", "ICoreWebView2Settings4", "ICoreWebView2Settings5",
              "ICoreWebView2Settings6", "ICoreWebView2Settings7"}));
  }
  add_ref(self->owned.front());
  *settings = self->owned.front();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE navigate(Object* self, const wchar_t* uri) {
  if (self->closed) return closed_call("Navigate", {{"uri", utf8(uri)}});
  if (called("Navigate", {{"uri", utf8(uri)}})) return E_FAIL;
  start_navigation(self, uri != nullptr ? uri : L"");
  raise_requested_events(self);
  return S_OK;
}

// ---- the page: what the display's question finds in the document shown ----
//
// The watchdog script names the page address ("var home = ..."); the start document (data:) goes
// there at once, as the script has it do. The display's question about the page (any script but
// "1") is answered as the page would: whether the till's marker is there (in every http document,
// unless "marker off"), the document's address, and which document it is.

std::wstring home;
std::wstring current_uri;
bool marker_on = true;
std::uint64_t current_document = 0;
// The document shown is a service worker's answer, or the page of "page-stops": neither has the
// marker, whatever the till server's pages have.
bool current_by_worker = false;
bool current_stops = false;
bool pending_stops = false;

// The answer's text, kept for as long as the stand-in lives: completions read it later.
const wchar_t* page_answer(const std::wstring& script) {
  static std::vector<std::wstring> answers;
  if (script == L"1") return L"1";
  // Every http document has the marker, the page address's as well as one of another site that
  // copies it; the start document has none.
  const bool marker =
      marker_on && current_uri.rfind(L"http", 0) == 0 && !current_by_worker && !current_stops;
  const json answer = {{"marker", marker},
                       {"address", utf8(current_uri.c_str())},
                       {"document", std::to_string(current_document)}};
  const std::string text = answer.dump();
  answers.emplace_back(text.begin(), text.end());
  return answers.back().c_str();
}

HRESULT STDMETHODCALLTYPE add_script(Object*, const wchar_t* script, void* handler) {
  if (script != nullptr) {
    const std::wstring text = script;
    const std::size_t at = text.find(L"var home = \"");
    if (at != std::wstring::npos) {
      const std::size_t from = at + 12;
      home = text.substr(from, text.find(L'"', from) - from);
    }
  }
  json arguments = {{"script", utf8(script)}};
  arguments["handler_answers"] = answers(
      handler, {"IUnknown", "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
                "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler"});
  if (called("AddScriptToExecuteOnDocumentCreated", arguments)) return E_FAIL;
  complete(handler, "AddScriptToExecuteOnDocumentCreated", nullptr, L"script-1");
  return S_OK;
}

// ---- the engine's faults ----

std::int64_t last_token = 0;

HRESULT STDMETHODCALLTYPE add_process_failed(Object* self, void* handler, std::int64_t* token) {
  if (called("add_ProcessFailed")) return E_FAIL;
  call_slot<ULONG>(handler, 1);
  *token = ++last_token;
  self->failed_handlers.emplace_back(*token, handler);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE remove_process_failed(Object* self, std::int64_t token) {
  bool found = false;
  for (auto it = self->failed_handlers.begin(); it != self->failed_handlers.end(); ++it) {
    if (it->first != token) continue;
    call_slot<ULONG>(it->second, 2);
    self->failed_handlers.erase(it);
    found = true;
    break;
  }
  return called("remove_ProcessFailed", {{"found", found}}) ? E_FAIL : S_OK;
}

// Set by the "hang" command until the renderer ends: the questions that got no answer.
bool page_hung = false;
std::vector<void*> unanswered;

// Set by the "slow" command: how long the page takes to answer a question.
DWORD answer_delay_ms = 0;

// `work` from the thread's message dispatching, `ms` milliseconds from now.
void later_by(DWORD ms, std::function<void()> work) {
  using Delayed = std::pair<DWORD, std::function<void()>>;
  const auto wait = [](void* parameter) -> DWORD {
    auto* delayed = static_cast<Delayed*>(parameter);
    Sleep(delayed->first);
    later(std::move(delayed->second));
    delete delayed;
    return 0;
  };
  if (HANDLE thread =
          CreateThread(nullptr, 0, wait, new Delayed(ms, std::move(work)), 0, nullptr)) {
    CloseHandle(thread);
  }
}

// ---- service workers: what answers in the till server's place, and the DevTools protocol ----
//
// A page of the page address's origin that registers a service worker ("worker on") has the
// worker answer every navigation to that origin from then on, at once and without the marker:
// no request reaches the till server. The worker lives in the profile's "Service Worker" folder
// of the user data folder, which the command makes as the runtime does: a browser started on a
// folder that still has it has the worker too ("worker off" is the worker's own update, which
// removes it). A web view whose DevTools session has had the Network domain turned on
// (Network.enable) and the bypass set (Network.setBypassServiceWorker {"bypass":true}) loads past
// the worker. The runtime does not document whether the session's settings outlive the page's
// renderer; the stand-in takes the harder case: a renderer that ends takes them with it.
// CallDevToolsProtocolMethod records the method and its parameters and completes with "{}" (an
// unknown method too), its faults named CallDevToolsProtocolMethod.

bool worker_registered = false;
std::wstring data_folder_path;

std::filesystem::path worker_folder() {
  return std::filesystem::path(data_folder_path) / L"EBWebView" / L"Default" / L"Service Worker";
}

void register_worker(bool registered) {
  worker_registered = registered;
  std::error_code ignored;
  if (!registered) {
    std::filesystem::remove_all(worker_folder(), ignored);
  } else if (!data_folder_path.empty()) {
    std::filesystem::create_directories(worker_folder() / L"ScriptCache", ignored);
  }
}

// The origin of the page address ("scheme://host:port"), the worker's scope.
std::wstring worker_origin() {
  const std::size_t scheme = home.find(L"://");
  if (scheme == std::wstring::npos) return std::wstring();
  return home.substr(0, home.find(L'/', scheme + 3));
}

bool worker_answers(const Object* web_view, const std::wstring& uri) {
  if (!worker_registered || (web_view->network_enabled && web_view->bypass_workers)) return false;
  const std::wstring origin = worker_origin();
  return !origin.empty() && uri.rfind(origin, 0) == 0 &&
         (uri.size() == origin.size() || uri[origin.size()] == L'/');
}

HRESULT STDMETHODCALLTYPE call_devtools(Object* self, const wchar_t* method,
                                        const wchar_t* parameters, void* handler) {
  const std::string name = utf8(method);
  const json given = json::parse(utf8(parameters), nullptr, false);
  json arguments = {{"method", name}, {"parameters", given}};
  // No interface ID of the handler is known to the stand-in either.
  arguments["handler_answers"] = answers(handler, {"IUnknown"});
  if (self->closed) return closed_call("CallDevToolsProtocolMethod", arguments);
  if (called("CallDevToolsProtocolMethod", arguments)) return E_FAIL;
  const bool refused =
      fault("deliver", "CallDevToolsProtocolMethod") || fault("hold", "CallDevToolsProtocolMethod");
  if (!refused && name == "Network.enable") self->network_enabled = true;
  if (!refused && name == "Network.disable") self->network_enabled = false;
  if (!refused && name == "Network.setBypassServiceWorker" && given.is_object()) {
    self->bypass_workers = given.value("bypass", false);
  }
  complete(handler, "CallDevToolsProtocolMethod", nullptr, L"{}");
  return S_OK;
}

// ---- navigations: the document arrives when the till server has answered ----
//
// As the runtime documents it: Navigate raises NavigationStarting, the new document arrives when
// the server answers (ContentLoading, then NavigationCompleted), and an ExecuteScript sent while
// a navigation is on its way runs in the new document, around the time of its ContentLoading, so
// its answer waits for the document. A navigation that a newer one replaces ends with a
// NavigationCompleted of its own (not a success, OPERATION_CANCELED).
//   server MS         an http address answers MS milliseconds after the navigation started
//   server never      it never answers (data: addresses arrive at once, whatever is set)
//   page-navigates [URI]
//                     the page loads URI (its own address when none is given) itself, as the
//                     watchdog script's reload does
//   page-stops        the page loads a page of its own at its address, which cancels every
//                     navigation that it starts itself (the watchdog script's reload,
//                     "page-navigates"): each raises NavigationStarting, then NavigationCompleted
//                     cancelled, and the document stays. A navigation that the display starts
//                     (Navigate) is the browser's, which no script of the page can cancel: it
//                     goes through, and the new document is the till server's again.

DWORD server_delay_ms = 0;
bool server_never = false;
std::uint64_t last_navigation = 0;
// The navigation on its way, 0 when the document is there, and the web view it belongs to.
std::uint64_t pending_navigation = 0;
bool pending_by_worker = false;
const Object* navigating_web_view = nullptr;
std::vector<std::pair<void*, std::wstring>> held_scripts;
constexpr int kOperationCanceled = 14;  // COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED

HRESULT STDMETHODCALLTYPE get_args_uri(Object* self, wchar_t** uri) {
  return copy_text(self->uri.c_str(), uri);
}

HRESULT STDMETHODCALLTYPE get_args_false(Object*, BOOL* value) {
  *value = FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_args_cancel(Object* self, BOOL* value) {
  *value = self->cancel;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE put_args_cancel(Object* self, BOOL value) {
  self->cancel = value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_args_navigation_id(Object* self, std::uint64_t* value) {
  *value = self->navigation_id;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_args_success(Object* self, BOOL* value) {
  *value = self->success;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_args_web_error(Object* self, int* value) {
  *value = self->web_error;
  return S_OK;
}

const std::array<void*, 10> kNavigationStartingArgs = vtable<10>({
    {3, slot(&get_args_uri)},
    {4, slot(&get_args_false)},
    {5, slot(&get_args_false)},
    {7, slot(&get_args_cancel)},
    {8, slot(&put_args_cancel)},
    {9, slot(&get_args_navigation_id)},
});

const std::array<void*, 5> kContentLoadingArgs = vtable<5>({
    {3, slot(&get_args_false)},
    {4, slot(&get_args_navigation_id)},
});

const std::array<void*, 6> kNavigationCompletedArgs = vtable<6>({
    {3, slot(&get_args_success)},
    {4, slot(&get_args_web_error)},
    {5, slot(&get_args_navigation_id)},
});

// Raises `event` on the web view's handlers with `args`; the record tells what they answered.
void raise_navigation_event(Object* web_view, const char* event, Object* args) {
  std::vector<void*> handlers;
  if (const auto found = event_handlers.find(web_view); found != event_handlers.end()) {
    if (const auto named = found->second.find(event); named != found->second.end()) {
      handlers = named->second;
    }
  }
  for (void* handler : handlers) {
    if (handler != nullptr) call_slot<HRESULT>(handler, 3, web_view, args);
  }
  json entry = {{"call", "navigation event"},
                {"event", event},
                {"id", args->navigation_id},
                {"handlers", handlers.size()}};
  if (args->vtable == kNavigationStartingArgs.data()) {
    entry["uri"] = utf8(args->uri.c_str());
    entry["cancelled"] = args->cancel != FALSE;
  }
  if (args->vtable == kNavigationCompletedArgs.data()) {
    entry["success"] = args->success != FALSE;
    entry["web_error"] = args->web_error;
  }
  record(entry);
}

void navigation_completed(Object* web_view, std::uint64_t id, bool success, int web_error) {
  Object* args = make(kNavigationCompletedArgs, "event args", {"IUnknown"});
  args->navigation_id = id;
  args->success = success ? TRUE : FALSE;
  args->web_error = web_error;
  raise_navigation_event(web_view, "NavigationCompleted", args);
  release(args);
}

// The scripts sent while the document was on its way run in it now, unless the page hangs.
void run_held_scripts() {
  std::vector<std::pair<void*, std::wstring>> held;
  held.swap(held_scripts);
  for (const auto& [handler, script] : held) {
    if (page_hung) {
      unanswered.push_back(handler);
      continue;
    }
    complete(handler, "ExecuteScript", nullptr, page_answer(script));
    call_slot<ULONG>(handler, 2);
  }
}

void document_arrived(std::uint64_t id) {
  Object* web_view = web_view_object;
  if (web_view == nullptr || web_view != navigating_web_view || pending_navigation != id) return;
  pending_navigation = 0;
  current_document = id;
  current_by_worker = pending_by_worker;
  current_stops = pending_stops;
  record({{"call", "document"},
          {"id", id},
          {"uri", utf8(current_uri.c_str())},
          {"stops", current_stops},
          {"served_by", current_uri.rfind(L"http", 0) != 0 ? "none"
                        : current_by_worker                ? "worker"
                                                           : "server"}});
  Object* loading = make(kContentLoadingArgs, "event args", {"IUnknown"});
  loading->navigation_id = id;
  raise_navigation_event(web_view, "ContentLoading", loading);
  release(loading);
  run_held_scripts();
  navigation_completed(web_view, id, true, 0);
  // The start document's script goes on to the page address.
  if (current_uri.rfind(L"data:", 0) == 0 && !home.empty()) {
    start_navigation(web_view, home, true);
  }
}

void start_navigation(Object* web_view, const std::wstring& uri, bool by_page, bool stops) {
  later([web_view, uri, by_page, stops] {
    if (web_view != web_view_object || web_view->closed) return;
    if (pending_navigation != 0 && navigating_web_view == web_view) {
      const std::uint64_t replaced = std::exchange(pending_navigation, 0);
      navigation_completed(web_view, replaced, false, kOperationCanceled);
    }
    const std::uint64_t id = ++last_navigation;
    Object* starting = make(kNavigationStartingArgs, "event args", {"IUnknown"});
    starting->uri = uri;
    starting->navigation_id = id;
    raise_navigation_event(web_view, "NavigationStarting", starting);
    const bool cancelled = starting->cancel != FALSE;
    release(starting);
    if (cancelled || (by_page && current_stops)) {
      navigation_completed(web_view, id, false, kOperationCanceled);
      return;
    }
    pending_navigation = id;
    pending_by_worker = worker_answers(web_view, uri);
    pending_stops = stops;
    navigating_web_view = web_view;
    current_uri = uri;
    const bool at_once = uri.rfind(L"data:", 0) == 0 || pending_by_worker;
    if (at_once || (!server_never && server_delay_ms == 0)) {
      later([id] { document_arrived(id); });
    } else if (!server_never) {
      later_by(server_delay_ms, [id] { document_arrived(id); });
    }
  });
}

void forget_navigation(const Object* web_view) {
  if (web_view != navigating_web_view) return;
  navigating_web_view = nullptr;
  pending_navigation = 0;
  for (const auto& [handler, script] : held_scripts) call_slot<ULONG>(handler, 2);
  held_scripts.clear();
}

// "hang reported MS": while the page hangs, the runtime tells of it every MS milliseconds, as it
// documents ("raised every few seconds until the process becomes responsive again").
void raise_process_failed(int kind, int exit_code);

void report_unresponsive() {
  if (!page_hung || web_view_object == nullptr) {
    KillTimer(mailbox, kUnresponsiveTimer);
    return;
  }
  raise_process_failed(2, 0);
}

HRESULT STDMETHODCALLTYPE execute_script(Object* self, const wchar_t* script, void* handler) {
  if (self->closed) return closed_call("ExecuteScript", {{"script", utf8(script)}});
  if (called("ExecuteScript", {{"script", utf8(script)},
                               {"hung", page_hung},
                               {"navigation_pending", pending_navigation != 0}})) {
    return E_FAIL;
  }
  if (pending_navigation != 0) {
    // It runs in the document that is on its way, once that is there.
    call_slot<ULONG>(handler, 1);
    held_scripts.emplace_back(handler, script != nullptr ? script : L"");
    return S_OK;
  }
  if (page_hung) {
    call_slot<ULONG>(handler, 1);
    unanswered.push_back(handler);
    return S_OK;
  }
  if (answer_delay_ms > 0) {
    call_slot<ULONG>(handler, 1);
    const wchar_t* answer = page_answer(script != nullptr ? script : L"");
    later_by(answer_delay_ms, [handler, answer] {
      record({{"call", "completed"}, {"what", "ExecuteScript"}, {"error", S_OK}});
      call_slot<HRESULT>(handler, 3, S_OK, answer);
      call_slot<ULONG>(handler, 2);
    });
    return S_OK;
  }
  complete(handler, "ExecuteScript", nullptr, page_answer(script != nullptr ? script : L""));
  return S_OK;
}

// The ProcessFailed arguments.
HRESULT STDMETHODCALLTYPE get_failed_kind(Object* self, int* value) {
  *value = self->kind_value;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_reason(Object* self, int* value) {
  *value = self->reason;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_exit_code(Object* self, int* value) {
  *value = self->exit_code;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_process_description(Object* self, wchar_t** value) {
  const wchar_t* text = self->kind_value == 4 ? L"Network Service" : L"";
  *value = static_cast<wchar_t*>(CoTaskMemAlloc((wcslen(text) + 1) * sizeof(wchar_t)));
  wcscpy(*value, text);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_frame_infos(Object*, void** frames) {
  *frames = nullptr;
  return E_NOTIMPL;
}

const std::array<void*, 8> kProcessFailedArgs = vtable<8>({
    {3, slot(&get_failed_kind)},
    {4, slot(&get_reason)},
    {5, slot(&get_exit_code)},
    {6, slot(&get_process_description)},
    {7, slot(&get_frame_infos)},
});

const char* const kFailedKinds[] = {
    "browser",        "render", "unresponsive", "frame-render", "utility",
    "sandbox-helper", "gpu",    "ppapi-plugin", "ppapi-broker", "unknown"};

void raise_process_failed(int kind, int exit_code) {
  if (web_view_object == nullptr) {
    record({{"call", "no web view for process failed"}, {"kind", kFailedKinds[kind]}});
    return;
  }
  Object* args = make(
      kProcessFailedArgs, "process failed args",
      {"IUnknown", "ICoreWebView2ProcessFailedEventArgs", "ICoreWebView2ProcessFailedEventArgs2"});
  args->kind_value = kind;
  args->exit_code = exit_code;
  args->reason = kind == 2 ? 1 /* unresponsive */ : 2 /* terminated */;
  Object* sender = web_view_object;
  add_ref(sender);
  if (kind == 1) {
    // The page's renderer has gone: the harder case, its DevTools settings with it.
    sender->network_enabled = false;
    sender->bypass_workers = false;
  }
  const auto handlers = sender->failed_handlers;
  record({{"call", "process failed raised"},
          {"kind", kFailedKinds[kind]},
          {"exit_code", exit_code},
          {"handlers", handlers.size()}});
  for (const auto& [token, handler] : handlers) {
    call_slot<ULONG>(handler, 1);
    call_slot<HRESULT>(handler, 3, static_cast<void*>(sender), static_cast<void*>(args));
    call_slot<ULONG>(handler, 2);
  }
  release(args);
  release(sender);
}

// The runtime's helper processes: real processes, in a job that ends them with the display. The
// list holds a handle to each, so that it never names or ends another process by an id that
// Windows has handed on to it once the helper has gone.
struct Helper {
  const char* kind;
  int kind_value;  // COREWEBVIEW2_PROCESS_KIND
  DWORD id;
  HANDLE process;
  unsigned serial;  // which start of a helper, unlike the id never used again
};
std::vector<Helper> helpers;

bool has_ended(const Helper& helper) {
  return WaitForSingleObject(helper.process, 0) == WAIT_OBJECT_0;
}

std::vector<Helper>::iterator forget_helper(std::vector<Helper>::iterator helper) {
  CloseHandle(helper->process);
  return helpers.erase(helper);
}

// The runtime lists only the processes that run: a helper that has ended leaves the list at
// once, before its end is told of.
void forget_ended_helpers() {
  for (auto it = helpers.begin(); it != helpers.end();)
    it = has_ended(*it) ? forget_helper(it) : it + 1;
}

HANDLE helper_job() {
  static HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

// A renderer of the list that has ended, as the runtime tells of it: the top document's renderer
// with ProcessFailed (render process exited), a frame's with its own kind (frame render process
// exited); the spare renderer, which draws nothing yet, without a word.
void renderer_ended(unsigned serial, const std::string& kind, DWORD exit_code) {
  for (auto it = helpers.begin(); it != helpers.end(); ++it) {
    if (it->serial == serial) {
      forget_helper(it);
      break;
    }
  }
  if (kind == "frame renderer") {
    raise_process_failed(3, static_cast<int>(exit_code));
    return;
  }
  if (kind != "renderer") return;
  // A new renderer runs the page: the questions of the old one are gone with it.
  page_hung = false;
  for (void* handler : unanswered) call_slot<ULONG>(handler, 2);
  unanswered.clear();
  raise_process_failed(1, static_cast<int>(exit_code));
}
struct Watched {
  Helper helper;
  HANDLE process;
};

DWORD WINAPI watch_helper(void* parameter) {
  const auto* watched = static_cast<Watched*>(parameter);
  WaitForSingleObject(watched->process, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(watched->process, &exit_code);
  record({{"call", "process ended"},
          {"kind", watched->helper.kind},
          {"pid", watched->helper.id},
          {"exit_code", exit_code}});
  if (watched->helper.kind_value == 1) {
    const unsigned serial = watched->helper.serial;
    const std::string kind = watched->helper.kind;
    later([=] { renderer_ended(serial, kind, exit_code); });
  }
  CloseHandle(watched->process);
  delete watched;
  return 0;
}

void start_helper(const char* kind, int kind_value) {
  wchar_t library[MAX_PATH] = {};
  GetModuleFileNameW(module, library, MAX_PATH);
  std::wstring command = L"rundll32.exe \"" + std::wstring(library) + L"\",StandInProcess";
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &started)) {
    record({{"call", "helper not started"}, {"kind", kind}, {"error", GetLastError()}});
    return;
  }
  AssignProcessToJobObject(helper_job(), started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  static unsigned started_helpers = 0;
  Helper helper{kind, kind_value, started.dwProcessId, nullptr, ++started_helpers};
  // The list's own handle; the watching thread closes the one it is given.
  DuplicateHandle(GetCurrentProcess(), started.hProcess, GetCurrentProcess(), &helper.process,
                  SYNCHRONIZE | PROCESS_TERMINATE, FALSE, 0);
  helpers.push_back(helper);
  if (HANDLE thread = CreateThread(nullptr, 0, watch_helper, new Watched{helper, started.hProcess},
                                   0, nullptr)) {
    CloseHandle(thread);
  }
}

HRESULT STDMETHODCALLTYPE get_process_id(Object* self, int* value) {
  *value = self->process_id;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_process_kind(Object* self, int* value) {
  *value = self->kind_value;
  return S_OK;
}

const std::array<void*, 5> kProcessInfo = vtable<5>({
    {3, slot(&get_process_id)},
    {4, slot(&get_process_kind)},
});

HRESULT STDMETHODCALLTYPE get_count(Object* self, UINT32* value) {
  *value = static_cast<UINT32>(self->owned.size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_value_at_index(Object* self, UINT32 index, void** value) {
  if (index >= self->owned.size()) return E_INVALIDARG;
  add_ref(self->owned[index]);
  *value = self->owned[index];
  return S_OK;
}

const std::array<void*, 5> kProcessInfoCollection = vtable<5>({
    {3, slot(&get_count)},
    {4, slot(&get_value_at_index)},
});

// The processes of a browser with one page whose campaign frame runs in a renderer of its own:
// the page's renderer, the spare renderer that the runtime keeps ready for the next site, the
// frame's renderer and the GPU process.
struct HelperRole {
  const char* kind;
  int kind_value;  // COREWEBVIEW2_PROCESS_KIND
  int frame_kind;  // COREWEBVIEW2_FRAME_KIND of the frame it draws, 0 for none
};
const HelperRole kHelperRoles[] = {
    {"renderer", 1, 1}, {"spare renderer", 1, 0}, {"frame renderer", 1, 2}, {"gpu", 4, 0}};

void start_missing_helpers() {
  forget_ended_helpers();
  for (const HelperRole& role : kHelperRoles) {
    if (std::none_of(helpers.begin(), helpers.end(), [&role](const Helper& helper) {
          return std::strcmp(helper.kind, role.kind) == 0;
        })) {
      start_helper(role.kind, role.kind_value);
    }
  }
}

json listed_helpers() {
  json listed = json::array();
  for (const Helper& helper : helpers)
    listed.push_back({{"kind", helper.kind}, {"pid", helper.id}});
  return listed;
}

Object* process_info_of(const Helper& helper) {
  Object* info = make(kProcessInfo, "process info", {"IUnknown", "ICoreWebView2ProcessInfo"});
  info->process_id = static_cast<int>(helper.id);
  info->kind_value = helper.kind_value;
  return info;
}

HRESULT STDMETHODCALLTYPE get_process_infos(Object*, void** value) {
  start_missing_helpers();
  if (called("GetProcessInfos", {{"processes", listed_helpers()}})) return E_FAIL;
  Object* collection = make(kProcessInfoCollection, "process list",
                            {"IUnknown", "ICoreWebView2ProcessInfoCollection"});
  for (const Helper& helper : helpers) collection->owned.push_back(process_info_of(helper));
  *value = collection;
  return S_OK;
}

// ICoreWebView2Environment13::GetProcessExtendedInfos: the same processes, each with the frames
// it draws.
HRESULT STDMETHODCALLTYPE get_owned_first(Object* self, void** value) {
  add_ref(self->owned[0]);
  *value = self->owned[0];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_owned_second(Object* self, void** value) {
  add_ref(self->owned[1]);
  *value = self->owned[1];
  return S_OK;
}

const std::array<void*, 5> kProcessExtendedInfo = vtable<5>({
    {3, slot(&get_owned_first)},
    {4, slot(&get_owned_second)},
});

HRESULT STDMETHODCALLTYPE get_frame_name(Object*, wchar_t** value) {
  return copy_text(L"", value);
}

HRESULT STDMETHODCALLTYPE get_frame_parent(Object*, void** value) {
  *value = nullptr;
  return S_OK;
}

const std::array<void*, 8> kFrameInfo = vtable<8>({
    {3, slot(&get_frame_name)},
    {4, slot(&get_args_uri)},
    {5, slot(&get_frame_parent)},
    {6, slot(&get_process_id)},
    {7, slot(&get_process_kind)},
});

HRESULT STDMETHODCALLTYPE iterator_has_current(Object* self, BOOL* value) {
  *value = self->position < self->owned.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE iterator_get_current(Object* self, void** value) {
  if (self->position >= self->owned.size()) return E_INVALIDARG;
  add_ref(self->owned[self->position]);
  *value = self->owned[self->position];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE iterator_move_next(Object* self, BOOL* value) {
  if (self->position < self->owned.size()) ++self->position;
  *value = self->position < self->owned.size() ? TRUE : FALSE;
  return S_OK;
}

const std::array<void*, 6> kFrameIterator = vtable<6>({
    {3, slot(&iterator_has_current)},
    {4, slot(&iterator_get_current)},
    {5, slot(&iterator_move_next)},
});

HRESULT STDMETHODCALLTYPE frames_get_iterator(Object* self, void** value) {
  Object* iterator = make(kFrameIterator, "frame iterator",
                          {"IUnknown", "ICoreWebView2FrameInfoCollectionIterator"});
  for (Object* frame : self->owned) {
    add_ref(frame);
    iterator->owned.push_back(frame);
  }
  *value = iterator;
  return S_OK;
}

const std::array<void*, 4> kFrameInfoCollection = vtable<4>({
    {3, slot(&frames_get_iterator)},
});

HRESULT STDMETHODCALLTYPE get_process_extended_infos(Object*, void* handler) {
  start_missing_helpers();
  if (called("GetProcessExtendedInfos", {{"processes", listed_helpers()}})) return E_FAIL;
  Object* collection = make(kProcessInfoCollection, "process list",
                            {"IUnknown", "ICoreWebView2ProcessExtendedInfoCollection"});
  for (const Helper& helper : helpers) {
    Object* extended = make(kProcessExtendedInfo, "process info",
                            {"IUnknown", "ICoreWebView2ProcessExtendedInfo"});
    extended->owned.push_back(process_info_of(helper));
    Object* frames =
        make(kFrameInfoCollection, "frame list", {"IUnknown", "ICoreWebView2FrameInfoCollection"});
    for (const HelperRole& role : kHelperRoles) {
      if (std::strcmp(role.kind, helper.kind) != 0 || role.frame_kind == 0) continue;
      Object* frame = make(kFrameInfo, "frame info",
                           {"IUnknown", "ICoreWebView2FrameInfo", "ICoreWebView2FrameInfo2"});
      frame->kind_value = role.frame_kind;
      frame->process_id = role.frame_kind == 1 ? 1 : 7;  // the frame's id
      frame->uri = role.frame_kind == 1 ? current_uri : L"http://kampanj.example/ram";
      frames->owned.push_back(frame);
    }
    extended->owned.push_back(frames);
    collection->owned.push_back(extended);
  }
  complete(handler, "GetProcessExtendedInfos", collection);
  return S_OK;
}

// Ends a helper of the list by its kind, as a crash would: "end-process KIND" (renderer, spare
// renderer, frame renderer, gpu).
void end_helper(const std::string& kind) {
  start_missing_helpers();
  for (const Helper& helper : helpers) {
    if (kind != helper.kind) continue;
    TerminateProcess(helper.process, 3);
    return;
  }
}

// ---- the browser's end: ProcessFailed and BrowserProcessExited, in either order ----
//
// When the browser process goes, its web views are closed (their calls fail from then on), the
// web view tells of it with ProcessFailed (browser process exited), and the environment, once
// every process of that browser has gone and the user data folder is free again, with
// BrowserProcessExited; the runtime documents that the two come in either order. Until then a
// new environment on the same folder fails, as the folder is still the old browser's.
//   browser-crash failed-first MS   ProcessFailed now, BrowserProcessExited MS later
//   browser-crash exited-first MS   BrowserProcessExited now, ProcessFailed MS later
//   browser-crash no-exited MS      ProcessFailed now; the folder is free MS later, untold
// "process-failed browser" is "browser-crash failed-first 100".

bool folder_held = false;
std::uint64_t browser_generation = 0;

HRESULT STDMETHODCALLTYPE get_exit_kind(Object*, int* value) {
  *value = 1;  // COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED
  return S_OK;
}

const std::array<void*, 5> kBrowserExitedArgs = vtable<5>({
    {3, slot(&get_exit_kind)},
    {4, slot(&get_process_id)},
});

HRESULT STDMETHODCALLTYPE add_browser_exited(Object* self, void* handler, std::int64_t* token) {
  if (called("add_BrowserProcessExited")) return E_FAIL;
  call_slot<ULONG>(handler, 1);
  *token = ++last_token;
  self->exited_handlers.emplace_back(*token, handler);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE remove_browser_exited(Object* self, std::int64_t token) {
  bool found = false;
  for (auto it = self->exited_handlers.begin(); it != self->exited_handlers.end(); ++it) {
    if (it->first != token) continue;
    call_slot<ULONG>(it->second, 2);
    self->exited_handlers.erase(it);
    found = true;
    break;
  }
  return called("remove_BrowserProcessExited", {{"found", found}}) ? E_FAIL : S_OK;
}

// The folder is free again; the environment of the browser that went tells of it, if it is still
// held and `tell` says so.
void browser_exited(std::uint64_t generation, bool tell) {
  if (generation != browser_generation) return;
  folder_held = false;
  Object* environment = environment_object;
  if (!tell || environment == nullptr) {
    record({{"call", "browser folder free"}, {"told", false}});
    return;
  }
  add_ref(environment);
  Object* args = make(kBrowserExitedArgs, "event args", {"IUnknown"});
  args->process_id = 4242;
  const auto handlers = environment->exited_handlers;
  record({{"call", "browser exited raised"}, {"handlers", handlers.size()}});
  for (const auto& [token, handler] : handlers) {
    call_slot<ULONG>(handler, 1);
    call_slot<HRESULT>(handler, 3, static_cast<void*>(environment), static_cast<void*>(args));
    call_slot<ULONG>(handler, 2);
  }
  release(args);
  release(environment);
}

void browser_closing() {
  folder_held = true;
  const std::uint64_t generation = ++browser_generation;
  later_by(100, [generation] { browser_exited(generation, true); });
}

void browser_crash(const std::string& order, DWORD gap_ms) {
  record({{"call", "browser crashed"}, {"order", order}, {"gap_ms", gap_ms}});
  if (web_view_object != nullptr) web_view_object->closed = true;
  if (controller_object != nullptr) controller_object->closed = true;
  folder_held = true;
  const std::uint64_t generation = ++browser_generation;
  if (order == "exited-first") {
    browser_exited(generation, true);
    later_by(gap_ms, [] { raise_process_failed(0, 0); });
    return;
  }
  raise_process_failed(0, 0);
  const bool tell = order != "no-exited";
  later_by(gap_ms, [generation, tell] { browser_exited(generation, tell); });
}

// ---- the test's commands ----

void carry_out(const std::string& line) {
  record({{"call", "command"}, {"text", line}});
  const std::size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (word == "hang") {
    page_hung = true;
    // "hang reported MS": the runtime tells of the hang every MS milliseconds meanwhile.
    if (rest.rfind("reported ", 0) == 0 && mailbox != nullptr) {
      SetTimer(mailbox, kUnresponsiveTimer, static_cast<UINT>(std::atoi(rest.c_str() + 9)),
               nullptr);
    }
  } else if (word == "marker") {
    marker_on = rest != "off";
  } else if (word == "worker") {
    register_worker(rest != "off");
  } else if (word == "page-stops") {
    if (web_view_object != nullptr) start_navigation(web_view_object, current_uri, true, true);
  } else if (word == "server") {
    server_never = rest == "never";
    server_delay_ms = server_never ? 0 : static_cast<DWORD>(std::atoi(rest.c_str()));
  } else if (word == "page-navigates") {
    if (web_view_object != nullptr) {
      start_navigation(web_view_object,
                       rest.empty() ? current_uri : std::wstring(rest.begin(), rest.end()), true);
    }
  } else if (word == "end-process") {
    end_helper(rest);
  } else if (word == "browser-crash") {
    const std::size_t gap = rest.find(' ');
    browser_crash(rest.substr(0, gap),
                  gap == std::string::npos ? 0 : static_cast<DWORD>(std::atoi(rest.c_str() + gap)));
  } else if (word == "slow") {
    answer_delay_ms = static_cast<DWORD>(std::atoi(rest.c_str()));
  } else if (word == "fault") {
    wanted_fault() = rest == "none" ? std::string() : rest;
  } else if (word == "process-failed") {
    const std::size_t gap = rest.find(' ');
    const std::string kind = rest.substr(0, gap);
    const int exit_code = gap == std::string::npos ? 0 : std::atoi(rest.c_str() + gap + 1);
    if (kind == "browser") {
      browser_crash("failed-first", 100);
      return;
    }
    for (int value = 0; value < 10; ++value) {
      if (kind == kFailedKinds[value]) raise_process_failed(value, exit_code);
    }
  }
}

void read_commands() {
  static const std::wstring path = environment(L"PELTO_WEBVIEW2_COMMANDS");
  static std::size_t done = 0;  // the characters carried out
  static bool reading = false;  // a command's handlers may dispatch messages themselves
  if (reading) return;
  reading = true;
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  // A line counts once it is whole.
  for (std::size_t end = text.find('\n', done); end != std::string::npos;
       end = text.find('\n', done)) {
    std::string line = text.substr(done, end - done);
    done = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) carry_out(line);
  }
  reading = false;
}

const std::array<void*, 135> kWebView = vtable<135>({
    {3, slot(&get_settings)},
    {5, slot(&navigate)},
    {25, slot(&add_process_failed)},
    {26, slot(&remove_process_failed)},
    {27, slot(&add_script)},
    {29, slot(&execute_script)},
    {36, slot(&call_devtools)},
    // navigations
    {7, slot(&add_event_handler<kNavigationStarting, kNavigationStartingHandler>)},
    {9, slot(&add_event_handler<kContentLoading, kContentLoadingHandler>)},
    {15, slot(&add_event_handler<kNavigationCompleted, kNavigationCompletedHandler>)},
    // the page's requests
    {21, slot(&add_event_handler<kScriptDialogOpening, kScriptDialogHandler>)},
    {23, slot(&add_event_handler<kPermissionRequested, kPermissionHandler>)},
    {44, slot(&add_event_handler<kNewWindowRequested, kNewWindowHandler>)},
    {75, slot(&add_event_handler<kDownloadStarting, kDownloadHandler>)},
    {97, slot(&add_event_handler<kBasicAuthenticationRequested, kBasicAuthenticationHandler>)},
    // the answers of later runtimes
    {77, slot(&add_event_handler<kClientCertificateRequested, kClientCertificateHandler>)},
    {100, slot(&add_event_handler<kContextMenuRequested, kContextMenuHandler>)},
    {117, slot(&add_event_handler<kLaunchingExternalUriScheme, kLaunchingHandler>)},
    {128, slot(&add_event_handler<kSaveAsUIShowing, kSaveAsHandler>)},
    {133, slot(&add_event_handler<kScreenCaptureStarting, kScreenCaptureHandler>)},
});

// Controller.
HRESULT STDMETHODCALLTYPE put_is_visible(Object*, BOOL visible) {
  return called("put_IsVisible", {{"value", visible != FALSE}}) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE put_bounds(Object* self, RECT bounds) {
  json arguments = {{"bounds", {bounds.left, bounds.top, bounds.right, bounds.bottom}}};
  RECT client = {};
  GetClientRect(self->parent, &client);
  arguments["client"] = {client.left, client.top, client.right, client.bottom};
  arguments["minimized"] = IsIconic(self->parent) != FALSE;
  return called("put_Bounds", arguments) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE move_focus(Object*, int reason) {
  return called("MoveFocus", {{"reason", reason}}) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE notify_parent_moved(Object*) {
  return called("NotifyParentWindowPositionChanged") ? E_FAIL : S_OK;
}

void browser_closing();

HRESULT STDMETHODCALLTYPE close(Object* self) {
  if (called("Close")) return E_FAIL;
  // The browser of the last web view ends with it, and lets go of the folder a moment later.
  if (!self->closed) browser_closing();
  self->closed = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE get_core_web_view(Object* self, void** web_view) {
  if (called("get_CoreWebView2")) return E_FAIL;
  if (fault("null", "get_CoreWebView2")) {
    *web_view = nullptr;
    return S_OK;
  }
  if (self->owned.empty()) {
    self->owned.push_back(
        make(kWebView, "web view",
             {"IUnknown", "ICoreWebView2", "ICoreWebView2_2", "ICoreWebView2_3", "ICoreWebView2_4",
              "ICoreWebView2_5", "ICoreWebView2_6", "ICoreWebView2_7", "ICoreWebView2_8",
              "ICoreWebView2_9", "ICoreWebView2_10", "ICoreWebView2_11", "ICoreWebView2_18",
              "ICoreWebView2_25", "ICoreWebView2_27"}));
    web_view_object = self->owned.front();
  }
  add_ref(self->owned.front());
  *web_view = self->owned.front();
  return S_OK;
}

const std::array<void*, 38> kController = vtable<38>({
    {4, slot(&put_is_visible)},
    {6, slot(&put_bounds)},
    {12, slot(&move_focus)},
    {23, slot(&notify_parent_moved)},
    {24, slot(&close)},
    {25, slot(&get_core_web_view)},
    // the page's requests
    {37, slot(&put_allow_external_drop)},
});

// The browser's window over the parent's client area, made and served by a thread of its own,
// so that the parent's thread gets none of its mouse messages.
DWORD WINAPI serve_browser_window(void* parameter) {
  const auto parent = static_cast<HWND>(parameter);
  WNDCLASSW type = {};
  type.lpfnWndProc = DefWindowProcW;
  type.hInstance = module;
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  type.lpszClassName = L"PeltoWebView2StandInBrowser";
  RegisterClassW(&type);
  RECT client = {};
  GetClientRect(parent, &client);
  // No WM_PARENTNOTIFY: the parent's thread is inside a call of the display just now.
  HWND window =
      CreateWindowExW(WS_EX_NOPARENTNOTIFY, type.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                      client.right, client.bottom, parent, nullptr, module, nullptr);
  record({{"call", "browser window"},
          {"created", window != nullptr},
          {"thread", GetCurrentThreadId()},
          {"client", {client.left, client.top, client.right, client.bottom}}});
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

void open_browser_window(HWND parent) {
  if (environment(L"PELTO_WEBVIEW2_BROWSER_WINDOW").empty()) return;
  if (HANDLE thread = CreateThread(nullptr, 0, serve_browser_window, parent, 0, nullptr)) {
    CloseHandle(thread);
  }
}

// Controller options.
HRESULT STDMETHODCALLTYPE put_profile_name(Object* self, const wchar_t* name) {
  if (called("put_ProfileName", {{"value", utf8(name)}})) return E_FAIL;
  self->profile_name = name != nullptr ? name : L"";
  self->profile_name_set = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE put_private_mode(Object* self, BOOL value) {
  if (called("put_IsInPrivateModeEnabled", {{"value", value != FALSE}})) return E_FAIL;
  self->private_mode = value;
  return S_OK;
}

const std::array<void*, 7> kControllerOptions = vtable<7>({
    {4, slot(&put_profile_name)},
    {6, slot(&put_private_mode)},
});

// Environment.
HRESULT STDMETHODCALLTYPE create_controller_options(Object*, void** options) {
  if (called("CreateCoreWebView2ControllerOptions")) return E_FAIL;
  *options = make(kControllerOptions, "controller options",
                  {"IUnknown", "ICoreWebView2ControllerOptions"});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE create_controller_with_options(Object*, HWND parent, Object* options,
                                                         void* handler) {
  json arguments = {{"parent", window_facts(parent)}};
  if (options != nullptr && options->vtable == kControllerOptions.data()) {
    arguments["options"] = {
        {"ProfileName",
         options->profile_name_set ? json(utf8(options->profile_name.c_str())) : json(nullptr)},
        {"IsInPrivateModeEnabled", options->private_mode != FALSE}};
  } else {
    arguments["options"] = "(not from CreateCoreWebView2ControllerOptions)";
  }
  arguments["handler_answers"] =
      answers(handler, {"IUnknown", "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
                        "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler"});
  if (called("CreateCoreWebView2ControllerWithOptions", arguments)) return E_FAIL;
  Object* controller = make(kController, "controller",
                            {"IUnknown", "ICoreWebView2Controller", "ICoreWebView2Controller2",
                             "ICoreWebView2Controller3", "ICoreWebView2Controller4"});
  controller->parent = parent;
  controller_object = controller;
  open_browser_window(parent);
  complete(handler, "CreateCoreWebView2ControllerWithOptions", controller);
  return S_OK;
}

const std::array<void*, 26> kEnvironment = vtable<26>({
    {12, slot(&add_browser_exited)},
    {13, slot(&remove_browser_exited)},
    {25, slot(&get_process_extended_infos)},
    {18, slot(&get_process_infos)},
    {20, slot(&create_controller_options)},
    {21, slot(&create_controller_with_options)},
});

const char* apartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
      return "STA";
    case APTTYPE_MTA:
      return "MTA";
    default:
      return "other";
  }
}

// The stand-in's model of what the runtime does with its user data folder before anything else:
// it makes the folder, each missing folder above it included, and no environment comes without
// it. The runtime's documentation names no code for this failure; the model answers with the
// system error of the folder that could not be made, as an HRESULT. Only paths that begin with a
// drive are given here.
HRESULT make_user_data_folder(const wchar_t* folder) {
  if (folder == nullptr || *folder == L'\0') return S_OK;  // the runtime's default place then
  const std::wstring path = folder;
  for (std::size_t end = path.find_first_of(L"\\/", 3);;
       end = path.find_first_of(L"\\/", end + 1)) {
    const std::wstring part = path.substr(0, end);
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      const DWORD attributes = GetFileAttributesW(part.c_str());
      const bool is_folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!is_folder) return HRESULT_FROM_WIN32(error);
    }
    if (end == std::wstring::npos) return S_OK;
  }
}

}  // namespace

// What the stand-in exports: the loader's entry point, the body of its helper processes, and the
// DLL's own entry point.
extern "C" {
__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(const wchar_t* browser_folder,
                                             const wchar_t* data_folder, void* options,
                                             void* handler);
__declspec(dllexport) void CALLBACK StandInProcess(HWND, HINSTANCE, LPSTR, int);
}
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(const wchar_t* browser_folder,
                                             const wchar_t* data_folder, void* options,
                                             void* handler) {
  ui_thread = GetCurrentThreadId();
  json arguments = {
      {"browserExecutableFolder", browser_folder != nullptr ? json(utf8(browser_folder)) : json()},
      {"userDataFolder", data_folder != nullptr ? json(utf8(data_folder)) : json()},
      {"apartment", apartment()}};
  if (options != nullptr) {
    arguments["options"] = {{"AdditionalBrowserArguments", text_property(options, 3)},
                            {"Language", text_property(options, 5)},
                            {"TargetCompatibleBrowserVersion", text_property(options, 7)},
                            {"AllowSingleSignOnUsingOSPrimaryAccount", bool_property(options, 9)}};
    arguments["options_answers"] = answers(options, {"IUnknown", "ICoreWebView2EnvironmentOptions",
                                                     "ICoreWebView2EnvironmentOptions2"});
    arguments["options_unset"] = unset_texts(options);
  }
  arguments["handler_answers"] =
      answers(handler, {"IUnknown", "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
                        "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler"});
  // The browser that went still holds its user data folder until BrowserProcessExited.
  arguments["folder_held"] = folder_held;
  if (called("CreateCoreWebView2EnvironmentWithOptions", arguments)) return E_FAIL;
  if (folder_held) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  const HRESULT folder = make_user_data_folder(data_folder);
  if (FAILED(folder)) return folder;
  Object* environment =
      make(kEnvironment, "environment",
           {"IUnknown", "ICoreWebView2Environment", "ICoreWebView2Environment2",
            "ICoreWebView2Environment3", "ICoreWebView2Environment4", "ICoreWebView2Environment5",
            "ICoreWebView2Environment6", "ICoreWebView2Environment7", "ICoreWebView2Environment8",
            "ICoreWebView2Environment9", "ICoreWebView2Environment10", "ICoreWebView2Environment11",
            "ICoreWebView2Environment12", "ICoreWebView2Environment13"});
  environment_object = environment;
  // The new browser has whatever worker its profile still holds.
  data_folder_path = data_folder != nullptr ? data_folder : L"";
  worker_registered = !data_folder_path.empty() && std::filesystem::exists(worker_folder());
  complete(handler, "CreateCoreWebView2EnvironmentWithOptions", environment);
  return S_OK;
}

// The body of the stand-in's helper processes (rundll32 WebView2Loader.dll,StandInProcess): they
// only live until something ends them.
extern "C" __declspec(dllexport) void CALLBACK StandInProcess(HWND, HINSTANCE, LPSTR, int) {
  Sleep(INFINITE);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) module = instance;
  // Only the display's process, not a helper's, tells what it still holds.
  if (reason == DLL_PROCESS_DETACH && ui_thread != 0) {
    // What the display still holds when the process goes: it should hold nothing.
    json held = json::object();
    for (const auto& [kind, count] : alive) held[kind] = count;
    record({{"call", "unloaded"}, {"alive", held}});
  }
  return TRUE;
}
