// The message loop: input for the hook, X events of our windows, pending
// paints, and a pipe that wakes a waiting loop.
//
// ProcessMessage holds no state across the handler it calls, so a handler
// may run a loop of its own (a modal window) that calls it again.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backends/x11/x11.h"

namespace x11 {

void MakeWakePipe() {
  if (pipe2(X11.WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    vcl::Fatal("cannot make the wake-up pipe: %s", std::strerror(errno));
}

void CloseWakePipe() {
  for (int& Fd : X11.WakePipe) {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
}

static void DrainWakeups() {
  char Buffer[64];
  while (read(X11.WakePipe[0], Buffer, sizeof Buffer) > 0) {
  }
}

static void HandleXEvent(XEvent& E) {
  if (HandleScreenXEvent(E)) return;
  HandleWindowXEvent(E);
}

static bool Pending() { return InputPending() || XPending(X11.Dpy) > 0 || DirtyWin() != 0; }

}  // namespace x11

using namespace x11;

// Input and window events take turns, so that neither a moving pointer nor a
// stream of window events can hold up the other.
bool backend::ProcessMessage() {
  X11.Source->Read();
  bool Events = XPending(X11.Dpy) > 0;
  if (InputPending() && !(Events && X11.WindowsFirst)) {
    X11.WindowsFirst = true;
    CheckScreenChanges();
    DeliverInput();
    return true;
  }
  X11.WindowsFirst = false;
  if (Events) {
    XEvent E;
    XNextEvent(X11.Dpy, &E);
    HandleXEvent(E);
    return true;
  }
  if (Window W = DirtyWin()) {
    PaintWin(W);
    return true;
  }
  return false;
}

void backend::WaitMessage() {
  X11.Source->Read();
  if (Pending()) return;
  constexpr int Room = 8;
  pollfd Fds[Room] = {{ConnectionNumber(X11.Dpy), POLLIN, 0}, {X11.WakePipe[0], POLLIN, 0}};
  nfds_t Count = 2;
  int TimeoutMs = -1;
  Count += static_cast<nfds_t>(X11.Source->PollFds(Fds + Count, Room - static_cast<int>(Count), TimeoutMs));
  while (poll(Fds, Count, TimeoutMs) < 0)
    if (errno != EINTR)
      vcl::Fatal("waiting for X events failed: %s", std::strerror(errno));
  if (Fds[1].revents) DrainWakeups();
}

// Called from signal handlers too: the pipe exists from start-up on, so this
// is one write(2) (async-signal-safe), with errno left as it was. A full pipe
// already wakes the loop.
void backend::WakeUp() {
  int Saved = errno;
  char Byte = 1;
  ssize_t Written = write(X11.WakePipe[1], &Byte, 1);
  (void)Written;
  errno = Saved;
}
