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
  if (pipe2(X.WakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    vcl::Fatal("cannot make the wake-up pipe: %s", std::strerror(errno));
}

void CloseWakePipe() {
  for (int& Fd : X.WakePipe) {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }
}

static void DrainWakeups() {
  char Buffer[64];
  while (read(X.WakePipe[0], Buffer, sizeof Buffer) > 0) {
  }
}

static void HandleXEvent(XEvent& E) {
  if (HandleScreenXEvent(E)) return;
  HandleWindowXEvent(E);
}

static bool Pending() { return InputPending() || XPending(X.Dpy) > 0 || DirtyWin() != 0; }

}  // namespace x11

using namespace x11;

// Input and window events take turns, so that neither a moving pointer nor a
// stream of window events can hold up the other.
bool backend::ProcessMessage() {
  X.Source->Read();
  bool Events = XPending(X.Dpy) > 0;
  if (InputPending() && !(Events && X.WindowsFirst)) {
    X.WindowsFirst = true;
    CheckScreenChanges();
    DeliverInput();
    return true;
  }
  X.WindowsFirst = false;
  if (Events) {
    XEvent E;
    XNextEvent(X.Dpy, &E);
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
  X.Source->Read();
  if (Pending()) return;
  constexpr int Room = 8;
  pollfd Fds[Room] = {{ConnectionNumber(X.Dpy), POLLIN, 0}, {X.WakePipe[0], POLLIN, 0}};
  nfds_t Count = 2;
  int TimeoutMs = -1;
  Count += static_cast<nfds_t>(X.Source->PollFds(Fds + Count, Room - static_cast<int>(Count), TimeoutMs));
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
  ssize_t Written = write(X.WakePipe[1], &Byte, 1);
  (void)Written;
  errno = Saved;
}
