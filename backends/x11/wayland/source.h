// The Wayland screen source: what the X11 back end asks instead of the X
// server when the session is Wayland, where an X program sees neither the
// pointer over other programs nor their pixels. Pointer movements come from
// the screen cast's cursor metadata, pixels from its newest frames, in screen
// coordinates with the primary monitor's corner as the origin.
#pragma once

#include <poll.h>

#include "winapi/winapi.h"

namespace wayland {

// Whether this session is Wayland: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
bool Active();

// Starts the portal handshake (the dialog, the first time); movements follow
// once the user has agreed. A failure says on stderr what happened and what
// to do, and the source then stays silent.
// Repaint, when given, repaints the program's own windows: the compositor
// sends a monitor's frames only when its picture changes.
void Start(void (*Repaint)() = nullptr);
void Stop();

// Adds the fds the message loop waits on to Fds; returns how many (at most Room).
int PollFds(pollfd* Fds, int Room);
// Serves whatever has arrived on those fds, without blocking.
void Dispatch();

// The recorded pointer movements, merged: only the newest waits.
bool MovementPending();
bool TakeMovement(POINT& P, DWORD& Time);
// The pointer's last position known from the stream.
bool CursorPos(POINT& P);

// The colour of a screen pixel in the newest frame; CLR_INVALID outside every
// streamed monitor or before the first frame.
COLORREF ReadPixel(int X, int Y);
// The primary monitor's logical size, once the streams are known.
bool PrimarySize(int& Width, int& Height);

// For the benchmark: buffers received so far.
void BufferCounts(long& Frames, long& PointerOnly);

}  // namespace wayland
