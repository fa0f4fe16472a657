// IUnknown for the few COM objects that the display implements itself (the environment options,
// the completion handlers, the drop target): one interface each, answered for it and for IUnknown
// only.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include "display/win32/webview2/webview2_interfaces.h"

namespace pelto {

// Whether the display has the interface's own ID. Where the API facts carry none, the object
// answers for IUnknown alone: E_NOINTERFACE is always an allowed answer, so nobody is given a
// pointer it cannot use, and the runtime calls a handler through the pointer it was handed.
enum class OwnInterfaceId { known, unknown };

template <typename Interface, OwnInterfaceId own_id = OwnInterfaceId::known>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == interface_id<IUnknown>() || is_own_interface(id)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  static bool is_own_interface(REFIID id) {
    if constexpr (own_id == OwnInterfaceId::known) {
      return id == interface_id<Interface>();
    } else {
      return false;
    }
  }

  // The runtime may hold an object on a thread of its own.
  LONG references_ = 1;
};

// Takes over the one reference of a freshly made object. Not ComPtr::Attach: MinGW-w64's
// Attach adds a reference of its own, which would keep every such object alive for ever.
template <typename Object>
Microsoft::WRL::ComPtr<Object> adopt(Object* fresh) {
  Microsoft::WRL::ComPtr<Object> pointer(fresh);
  fresh->Release();
  return pointer;
}

}  // namespace pelto
