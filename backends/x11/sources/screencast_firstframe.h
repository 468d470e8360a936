// When a movement that waits for a monitor's first frame calls for the
// pixel session (a second sharing of the same monitors, without the
// pointer), which brings that frame by itself: mutter paints a monitor when
// a stream of it starts, and a pointer-less stream's first frame came in
// 30-50 ms (8 of 8, GNOME 43 and 48). No PipeWire, no D-Bus, no clock: the
// policy (TSharing) asks on each round of the loop while a session of
// several monitors awaits frames (a first session's stream keeps a frame
// once it has one, so what it awaits is a stream's first since it started),
// and begins the pixel session once, on the buffer that tips it.
#pragma once

namespace screencast {

// mutter 48 records a pointer-only buffer on every pointer-as-metadata
// monitor stream whenever another view prepares a frame, and then skips
// that stream's next full frame as too early (meta-screen-cast-stream-src.c,
// maybe_schedule_follow_up_frame, whose redraw does the same to the other
// stream): two such streams sent about 37 a second each from their start,
// and the primary's first frame then did not come in 1.5 s (another's: none
// in 15 s). mutter 43 too now and then sends a stream's first frame only
// after a second (the KDE stand-in, a monitor added: two of three streams
// none in 1.07 s, another none in 1.1 s while 24 buffers came), and a
// readout due within a second of the movement cannot wait for 24 (0.65 s)
// and then the pixel session's first frames (0.2-0.4 s more). This many
// while the frame is awaited: a third of a second of them.
constexpr long PointerOnlyBeforeNoFirstFrame = 12;

// Whether the pixel session should begin now, for a first frame awaited
// while the first session sent this many pointer-only buffers.
bool FirstFrameCallsForPixels(long PointerOnlySinceWait);

}  // namespace screencast
