// The back end's trace (trace.cpp): a line for the trace file TAVELO_TRACE
// names, if any (opened at start-up, closed at shut-down); a no-op
// otherwise. Without Xlib, so that any file of the back end can trace.
#pragma once

namespace x11 {

void OpenTrace();
void CloseTrace();
// Whether lines are written (to skip building one that would go nowhere).
bool Tracing();
void Trace(const char* Format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace x11
