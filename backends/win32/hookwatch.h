// The hook thread's timing rules, as a pure unit (no system calls, so the
// headless unit tests cover them): when it looks at the pointer, what a look
// means, when a silent hook is installed again, and when a noted movement
// is handed to the program's thread. hook.cpp feeds it the system's answers
// (ticks of GetTickCount, GetCursorPos, the session's notifications) and
// does what it says. Every timing figure of the Windows hooks is stated
// here, once; the README and docs/DESIGN.md give them and point here.
#pragma once

#include <cstdint>

namespace win32 {

using TTick = std::uint32_t;  // milliseconds, wrapping as GetTickCount's do
constexpr TTick NoLook = 0xFFFFFFFF;  // wait for a hook call or a message (INFINITE)

struct TWatchPoint {
  long X = 0, Y = 0;
  friend bool operator==(TWatchPoint, TWatchPoint) = default;
};

// Whether anyone can see the screen: while the session is locked or
// disconnected, or the display is off, nothing is measured and the pointer
// is not watched.
struct TSessionView {
  bool Locked = false;
  bool Disconnected = false;
  bool DisplayOff = false;
  bool Visible() const { return !Locked && !Disconnected && !DisplayOff; }
  // As one number, for a message to the hook thread.
  std::uint32_t Bits() const { return (Locked ? 1u : 0u) | (Disconnected ? 2u : 0u) | (DisplayOff ? 4u : 0u); }
  static TSessionView FromBits(std::uint32_t Bits) { return {(Bits & 1u) != 0, (Bits & 2u) != 0, (Bits & 4u) != 0}; }
};

// What the system tells of the session (WM_WTSSESSION_CHANGE) and of the
// display (the console display state: off, on, dimmed).
enum class TSessionEvent { Lock, Unlock, Disconnect, Connect, DisplayOff, DisplayOn, DisplayDimmed };
TSessionView Apply(TSessionView View, TSessionEvent Event);

// What a look at the pointer found.
struct TLookFindings {
  bool Measure = false;    // a movement no hook told of: the program's thread measures it
  bool Reinstall = false;  // the hook is really gone: install it again
};

// The watch: when to look at the pointer and what a look means, and so
// the one home of what the hooks report: the newest point a hook told of
// (or a look saw), whether a hook spoke since the last look, and when. The
// hook procedures tell it as they are called (HookCalled), so win32.h keeps
// it under the hooks' one lock; the silence count alone (SilentMovement) is
// the hook thread's, asked outside that lock.
class THookWatch {
 public:
  // While the pointer moves, it is looked at this often: a hook that went
  // silent costs the readout no more than this.
  static constexpr TTick MovingLookMs = 40;
  // No movement for this long is a rest; then a look a second, so that a
  // hook dropped while the pointer rested is found after the next movement.
  // Raw input with RIDEV_INPUTSINK could wake the watch instead, but it is
  // documented to reach a program in the background, not across integrity
  // levels, and is reported withheld while an elevated window is foreground,
  // where the hooks are silent too (github.com/rocksdanister/lively/issues/2875).
  // https://learn.microsoft.com/windows/win32/api/winuser/ns-winuser-rawinputdevice
  static constexpr TTick RestAfterMs = 500;
  static constexpr TTick RestLookMs = 1000;
  // Movement no hook told of for this long means the hook is gone...
  static constexpr TTick SilentHookMs = 1500;
  // ...and it is installed again at most this often.
  static constexpr TTick ReinstallEveryMs = 10000;

  THookWatch(TTick Now, TWatchPoint Pointer) : Known(Pointer), LastLook(Now), LastMovement(Now) {}

  // A hook told of a movement to Where. The pointer is not there yet (a
  // low-level hook is called before the system moves it): a look that finds
  // it there later has found nothing new.
  void HookCalled(TTick Now, TWatchPoint Where);
  // A hook was called for other input (a key, a button): it is alive.
  void HookCalled(TTick Now);
  void SessionChanged(TTick Now, TSessionView View);

  // The newest point a hook told of or a look saw: where the program's
  // thread measures next.
  TWatchPoint Newest() const { return Known; }

  // How long from Now until the next look is due (NoLook: none).
  TTick NextLookIn(TTick Now) const;
  // Whether the pointer counts as moving (looks are frequent).
  bool Moving(TTick Now) const;

  // A look, due or not: Pointer is where the system says the pointer is
  // (null: it cannot say, another desktop has the pointer).
  // HookNotCalledThere() says whether the hook, though installed, is not
  // called for the window under the pointer (one of a higher integrity
  // level); it is asked only of a movement no hook told of, and such
  // movement there does not count as silence.
  template <class F>
  TLookFindings Look(TTick Now, const TWatchPoint* Pointer, F&& HookNotCalledThere) {
    if (!SawMovement(Now, Pointer)) return {};
    return {true, SilentMovement(Now, HookNotCalledThere())};
  }

  // Look in its two steps, for a caller that holds a lock for the first
  // alone: whether the look found a movement no hook told of (then Newest()
  // is where the pointer is)...
  bool SawMovement(TTick Now, const TWatchPoint* Pointer);
  // ...and, for such a movement, whether the hook is to be installed again.
  bool SilentMovement(TTick Now, bool HookNotCalledThere);

 private:
  TSessionView View;
  TWatchPoint Known;       // where the pointer is, as last told or seen
  bool HookSpoke = false;  // a hook call since the last look
  TTick LastLook;
  TTick LastMovement;
  bool Silent = false;     // movement with no hook call...
  TTick SilentSince = 0;   // ...since then
  TTick LastSilentMove = 0;
  bool Reinstalled = false;
  TTick LastReinstall = 0;
};

// The wait for the pointer to land where a hook said it goes (the watch's
// newest point), before the program's thread is woken to measure it (its
// procedure reads GetCursorPos): checked every PollMs, given up after
// GiveUpMs.
class TLanding {
 public:
  static constexpr TTick PollMs = 1;
  static constexpr TTick GiveUpMs = 50;

  // A hook told of a movement.
  void Noted(TTick Now);
  // True once the program's thread should be woken: the pointer is at
  // Where, or the system cannot say where it is, or the wait is over.
  bool Landed(TTick Now, const TWatchPoint* Pointer, TWatchPoint Where);
  TTick NextCheckIn() const { return Waiting ? PollMs : NoLook; }

 private:
  bool Waiting = false;
  TTick Since = 0;
};

// How long shut-down waits for the hook thread to end before it says so.
constexpr TTick HookThreadEndMs = 5000;

}  // namespace win32
