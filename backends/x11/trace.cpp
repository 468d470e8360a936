// The back end's trace: what the screen sources heard and did, a line each
// with the monotonic time, for finding out afterwards why a readout did not
// come. Written only when TAVELO_TRACE names a file (the test suites set
// it); nothing is traced otherwise, and the user never sees it.
#include <time.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/x11/x11.h"

namespace x11 {

void OpenTrace() {
  const char* Path = std::getenv("TAVELO_TRACE");
  if (!Path || !*Path) return;
  X11.Trace = std::fopen(Path, "a");
  if (!X11.Trace) vcl::Warn("cannot write the trace to \"%s\": %s", Path, std::strerror(errno));
}

void CloseTrace() {
  if (X11.Trace) std::fclose(X11.Trace);
  X11.Trace = nullptr;
}

bool Tracing() { return X11.Trace != nullptr; }

void Trace(const char* Format, ...) {
  if (!X11.Trace) return;
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  std::fprintf(X11.Trace, "%ld.%03ld ", static_cast<long>(T.tv_sec), T.tv_nsec / 1000000);
  va_list Args;
  va_start(Args, Format);
  std::vfprintf(X11.Trace, Format, Args);
  va_end(Args);
  std::fputc('\n', X11.Trace);
  std::fflush(X11.Trace);  // read while the program runs, and after a crash
}

}  // namespace x11
