#include "display/win32/drop_target_win32.h"

#include <ole2.h>
#include <shellapi.h>

#include "display/win32/webview2/com_object_win32.h"

namespace pelto {

template <>
inline const IID& interface_id<IDropTarget>() {
  return IID_IDropTarget;
}

namespace {

class IgnoringDropTarget final : public ComObject<IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    accepting_ = holds_files(data);
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    return answer(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    accepting_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Taken, and nothing done with it.
    accepting_ = holds_files(data);
    const HRESULT result = answer(effect);
    accepting_ = false;
    return result;
  }

 private:
  // Ended by its last Release only.
  ~IgnoringDropTarget() override = default;

  static bool holds_files(IDataObject* data) {
    if (data == nullptr) return false;
    FORMATETC files = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data->QueryGetData(&files) == S_OK;
  }

  HRESULT answer(DWORD* effect) const {
    if (effect == nullptr) return E_INVALIDARG;
    // A copy leaves the dragged files where they are whatever the source does with the answer.
    *effect = accepting_ && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

  bool accepting_ = false;
};

}  // namespace

void register_drop_target(HWND window) {
  IgnoringDropTarget* target = new IgnoringDropTarget;
  // The registration holds its own reference for as long as the window lives.
  RegisterDragDrop(window, target);
  target->Release();
}

void ignore_dropped_files(HDROP drop) {
  DragFinish(drop);
}

}  // namespace pelto
