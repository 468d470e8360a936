/*
 * Compares a count of pointer-only buffers with a fixed limit, inclusively.
 */
#include "backends/x11/sources/screencast_firstframe.h"

namespace screencast {

bool FirstFrameCallsForPixels(long PointerOnlySinceWait) {
  return PointerOnlySinceWait >= PointerOnlyBeforeNoFirstFrame;
}

}  // namespace screencast
