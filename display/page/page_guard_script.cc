#include "display/page/page_guard_script.h"

namespace pelto {

namespace {

// Every replacement is fixed on its object (not writable, not configurable), so that the page
// cannot put the original back by assignment or by deleting ours. A click is stopped at the
// window, in the capture phase, before any listener of the page's: the default action that
// opens the chooser then never runs, whether a finger, a label, a key or a script clicked. An
// element outside the document has no window on its way, so its click() and dispatchEvent() are
// looked at too. Nothing of it may throw: the watchdog shares the document's script with it.
constexpr const char* kScript = R"js((function () {
  'use strict';
  try { guard(); } catch (e) {}
  function guard() {
  // Vägras: filväljare, färgväljare och utskrift. Inget av dem får öppnas
  // över kundskärmen, och motorn ger skärmen ingen händelse att neka dem med.
  var fix = function (object, name, value) {
    try {
      Object.defineProperty(object, name,
                            {value: value, writable: false, configurable: false});
    } catch (e) {}
  };
  var refused = function (node) {
    if (!node || node.nodeType !== 1) { return false; }
    var name = node.localName;
    if (name === 'label') { return refused(node.control); }
    if (name !== 'input') { return false; }
    var type = String(node.type).toLowerCase();
    return type === 'file' || type === 'color';
  };
  var path = function (event) {
    try { return event.composedPath(); } catch (e) { return [event.target]; }
  };
  var stop = function (event) {
    var nodes = path(event);
    for (var i = 0; i < nodes.length; i++) {
      if (refused(nodes[i])) { event.preventDefault(); return; }
    }
  };
  window.addEventListener('click', stop, true);

  // Skuggträd: klicket syns här med sitt verkliga mål även i ett stängt träd.
  var attach = Element.prototype.attachShadow;
  if (attach) {
    fix(Element.prototype, 'attachShadow', function () {
      var root = attach.apply(this, arguments);
      root.addEventListener('click', stop, true);
      return root;
    });
  }
  // Element utanför dokumentet: deras klick går aldrig förbi fönstret.
  var click = HTMLElement.prototype.click;
  fix(HTMLElement.prototype, 'click', function () {
    if (refused(this)) { return; }
    return click.apply(this, arguments);
  });
  var dispatch = EventTarget.prototype.dispatchEvent;
  fix(EventTarget.prototype, 'dispatchEvent', function (event) {
    if (event && event.type === 'click' && refused(this)) { return false; }
    return dispatch.apply(this, arguments);
  });
  var show = window.HTMLInputElement && HTMLInputElement.prototype.showPicker;
  if (show) {
    fix(HTMLInputElement.prototype, 'showPicker', function () {
      if (refused(this)) {
        throw new DOMException('Väljaren är avstängd på kundskärmen.', 'NotAllowedError');
      }
      return show.apply(this, arguments);
    });
  }
  // Som när någon stänger dialogen utan att välja.
  ['showOpenFilePicker', 'showSaveFilePicker', 'showDirectoryPicker'].forEach(function (name) {
    if (name in window) {
      fix(window, name, function () {
        return Promise.reject(new DOMException('Väljaren är avstängd på kundskärmen.',
                                               'AbortError'));
      });
    }
  });
  fix(window, 'print', function () {});
  var command = Document.prototype.execCommand;
  if (command) {
    fix(Document.prototype, 'execCommand', function (name) {
      if (String(name).toLowerCase() === 'print') { return false; }
      return command.apply(this, arguments);
    });
  }
  }
})();)js";

}  // namespace

const std::string& page_guard_script() {
  static const std::string script = kScript;
  return script;
}

}  // namespace pelto
