// Span measurement: how long the run of one exact colour is through a screen
// point, along its row (the width) and along its column (the height).
#pragma once

#include "vcl/types.h"

// Both read every pixel live from the screen canvas, one at a time, and take
// the point by value. The count stops at the primary display's far edge.
int SpanWidth(TPoint P);
int SpanHeight(TPoint P);
