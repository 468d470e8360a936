#include "backends/win32/hookwatch.h"

namespace win32 {

TSessionView Apply(TSessionView View, TSessionEvent Event) {
  switch (Event) {
    case TSessionEvent::Lock: View.Locked = true; break;
    case TSessionEvent::Unlock: View.Locked = false; break;
    case TSessionEvent::Disconnect: View.Disconnected = true; break;
    case TSessionEvent::Connect: View.Disconnected = false; break;
    case TSessionEvent::DisplayOff: View.DisplayOff = true; break;
    // A dimmed display is still seen.
    case TSessionEvent::DisplayOn:
    case TSessionEvent::DisplayDimmed: View.DisplayOff = false; break;
  }
  return View;
}

void THookWatch::HookCalled(TTick Now, TWatchPoint Where) {
  Known = Where;
  HookCalled(Now);
}

// The silence count is left to the next look (SawMovement), which alone
// reads it: the hook procedures touch only what they report.
void THookWatch::HookCalled(TTick Now) {
  HookSpoke = true;
  LastMovement = Now;
}

bool THookWatch::SawMovement(TTick Now, const TWatchPoint* Pointer) {
  LastLook = Now;
  if (!View.Visible() || Pointer == nullptr) return false;
  if (HookSpoke) {
    HookSpoke = false;
    Silent = false;
    return false;
  }
  if (*Pointer == Known) return false;
  Known = *Pointer;
  LastMovement = Now;
  return true;
}

void THookWatch::SessionChanged(TTick Now, TSessionView NewView) {
  bool Returned = !View.Visible() && NewView.Visible();
  View = NewView;
  Silent = false;
  // Back in view: a look now finds where the pointer went meanwhile; then
  // the rest's pace.
  if (Returned) {
    LastMovement = Now - RestAfterMs;
    LastLook = Now - RestLookMs;
  }
}

bool THookWatch::Moving(TTick Now) const {
  return View.Visible() && Now - LastMovement < RestAfterMs;
}

TTick THookWatch::NextLookIn(TTick Now) const {
  if (!View.Visible()) return NoLook;
  TTick Every = Moving(Now) ? MovingLookMs : RestLookMs;
  TTick Since = Now - LastLook;
  return Since >= Every ? 0 : Every - Since;
}

bool THookWatch::SilentMovement(TTick Now, bool HookNotCalledThere) {
  // There the hook is alive, only not called: no silence is counted.
  if (HookNotCalledThere) {
    Silent = false;
    return false;
  }
  if (!Silent || Now - LastSilentMove > SilentHookMs) {
    Silent = true;
    SilentSince = Now;
  }
  LastSilentMove = Now;
  if (Now - SilentSince < SilentHookMs) return false;
  if (Reinstalled && Now - LastReinstall < ReinstallEveryMs) return false;
  Reinstalled = true;
  LastReinstall = Now;
  Silent = false;
  return true;
}

void TLanding::Noted(TTick Now) {
  // A sweep's points come faster than it lands: the first one's wait counts.
  if (!Waiting) Since = Now;
  Waiting = true;
}

bool TLanding::Landed(TTick Now, const TWatchPoint* Pointer, TWatchPoint Where) {
  if (!Waiting) return false;
  if (Pointer != nullptr && !(*Pointer == Where) && Now - Since < GiveUpMs) return false;
  Waiting = false;
  return true;
}

}  // namespace win32
