// The journal-record hook procedure: every recorded pointer movement becomes
// a measurement shown on the readout label.
#pragma once

#include "winapi/winapi.h"

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
