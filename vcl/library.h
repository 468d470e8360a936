// The component layer's own process-wide state, beside the Application and
// Screen objects the program sees: one struct, as each back end keeps its
// own, so that nothing of it hides in a file's statics.
#pragma once

#include <csignal>

namespace vcl {

struct TLibrary {
  // Between backend::StartUp (TApplication::Initialize) and
  // backend::ShutDown (DoneApplication), which outlives the Application.
  bool BackEndStarted = false;
  // A quit signal noted by its handler and not yet taken by the loop (0:
  // none); written from the handler, hence the type.
  volatile std::sig_atomic_t QuitSignal = 0;
  // A fatal problem is ending the program: another one met on the way ends
  // it at once, without a second report (diagnostics.cpp).
  bool FatalEnding = false;
};

inline TLibrary Library;

}  // namespace vcl
