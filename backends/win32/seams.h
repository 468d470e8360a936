// Where the Wine tests' build of the program meets the system otherwise
// than the product does. The product links seams.cpp: the system's own
// behaviour, nothing watched. The test build links tests/wine/test_seams.cpp
// instead (its definitions come first, so the library's are never pulled
// in): it refuses the journal hook as current Windows does, lets its hook be
// removed on a message as Windows removes a late one, takes a window for an
// elevated one, counts the measurements and their screen reads on stdout,
// and may refuse the screen's copies.
#pragma once

#include <windows.h>

namespace win32::seams {

// SetWindowsHookExA for every thread of the desktop, by the hook thread.
HHOOK InstallHook(int Id, HOOKPROC Proc);
// A thread message the hook thread has no use for.
void HookThreadMessage(UINT Message, HHOOK Hook);
// Whether the window under Where belongs to a process of a higher integrity
// level than ours (asked of a movement no hook told of).
bool HigherIntegrityAt(POINT Where);
// The program's procedure is about to measure the movement to Where, which
// a hook (or the watch) noted SinceNotedMs ago.
void Measuring(POINT Where, double SinceNotedMs);
// Whether every copy of the screen's strips is refused, as on a secure
// desktop: the measurements then read pixel by pixel.
bool RefuseScreenCopies();
// The measurement took AllMs (the readout's new text painted included),
// ReadingMs of it in its screen reads: Transfers strips copied from the
// screen and PixelReads pixels read one at a time.
void Measured(int Transfers, int PixelReads, double ReadingMs, double AllMs);

}  // namespace win32::seams
