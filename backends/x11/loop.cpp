// The message loop: X events of our windows, recorded input for the hook,
// pending paints, and a pipe that wakes a waiting loop.
//
// ProcessMessage holds no state across the handler it calls, so a handler
// may run a loop of its own (a modal window) that calls it again.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backends/x11/wayland/source.h"
#include "backends/x11/x11.h"

namespace x11 {

static int Pipe[2] = {-1, -1};

int WakeFd() {
  if (Pipe[0] < 0 && pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    die("cannot make the wake-up pipe: %s", std::strerror(errno));
  return Pipe[0];
}

static void DrainWakeups() {
  char Buffer[64];
  while (read(WakeFd(), Buffer, sizeof Buffer) > 0) {
  }
}

static void Handle(XEvent& E) {
  if (HandleScreenXEvent(E)) return;
  HandleWindowXEvent(E);
}

static bool Pending() { return RecordedPending() || XPending(Dpy) > 0 || DirtyWin() != 0; }

}  // namespace x11

using namespace x11;

// Recorded input and window events take turns, so that neither a moving
// pointer nor a stream of window events can hold up the other.
bool backend::ProcessMessage() {
  Connect();
  static bool WindowsFirst = false;
  ReadRecorded();
  bool Events = XPending(Dpy) > 0;
  if (RecordedPending() && !(Events && WindowsFirst)) {
    WindowsFirst = true;
    CheckScreenChanges();
    DeliverRecorded();
    return true;
  }
  WindowsFirst = false;
  if (Events) {
    XEvent E;
    XNextEvent(Dpy, &E);
    Handle(E);
    return true;
  }
  if (Window W = DirtyWin()) {
    PaintWin(W);
    return true;
  }
  return false;
}

void backend::WaitMessage() {
  Connect();
  ReadRecorded();
  if (Pending()) return;
  pollfd Fds[5] = {{ConnectionNumber(Dpy), POLLIN, 0}, {WakeFd(), POLLIN, 0}, {-1, POLLIN, 0}};
  nfds_t Count = 2;
  if (RecordFd() >= 0) Fds[Count++].fd = RecordFd();
  Count += static_cast<nfds_t>(wayland::PollFds(Fds + Count, 5 - static_cast<int>(Count)));
  while (poll(Fds, Count, -1) < 0)
    if (errno != EINTR) die("waiting for X events failed: %s", std::strerror(errno));
  if (Fds[1].revents) DrainWakeups();
}

// Called from signal handlers too: only write(2), and errno left as it was.
// A full pipe already wakes the loop.
void backend::WakeUp() {
  int Saved = errno;
  WakeFd();
  char Byte = 1;
  ssize_t Written = write(Pipe[1], &Byte, 1);
  (void)Written;
  errno = Saved;
}
