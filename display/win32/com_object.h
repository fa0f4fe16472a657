// IUnknown for the few COM objects that the display implements itself (the environment options,
// the completion handlers): one interface each, answered for it and for IUnknown only.
#pragma once

#include <windows.h>

#include "webview2.h"

namespace pelto {

template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == interface_id<IUnknown>() || id == interface_id<Interface>()) {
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
  // The runtime may hold an object on a thread of its own.
  LONG references_ = 1;
};

}  // namespace pelto
