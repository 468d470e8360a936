#include "backends/x11/sources/screencast_firstframe.h"

namespace screencast {

bool FirstFrameCallsForPixels(long PointerOnlySinceWait, bool AtStart) {
  return PointerOnlySinceWait >= (AtStart ? PointerOnlyBeforeNoFirstFrameAtStart : PointerOnlyBeforeNoFirstFrame);
}

}  // namespace screencast
