// Linked into a second build of the program, and only there (the product
// keeps neither seam): every journal-record hook is refused, as on current
// Windows, so the low-level hook must stand in; and the hook thread removes
// its hook without a word when its thread gets the registered message
// "TaveloTestDropHook", as Windows removes a low-level hook that answered
// late.
#include "backends/win32/win32.h"

namespace {
const bool Seams = [] {
  win32::W.Hooks.RefuseJournal = true;
  win32::W.Hooks.TestDropMessage = RegisterWindowMessageA("TaveloTestDropHook");
  return true;
}();
}  // namespace
