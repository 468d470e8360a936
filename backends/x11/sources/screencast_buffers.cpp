/*
 * Picks from a batch of buffers the newest usable frame and the newest pointer. PlanBatch walks
 * the batch from its first entry and lets later ones overwrite the chosen indices, while Classify
 * judges each buffer and fills in the span.
 */
#include "backends/x11/sources/screencast_buffers.h"

namespace screencast {

TBufferKind Classify(const TBufferFacts& B, int Width, int Height, TFrameSpan& Span) {
  if (B.HeaderCorrupted) return TBufferKind::Corrupted;
  if (!B.HasMemory || B.ChunkCorrupted || B.Size == 0 || Width <= 0 || Height <= 0)
    return TBufferKind::PointerOnly;
  long long Row = static_cast<long long>(Width) * 4;
  long long Stride = B.Stride == 0 ? Row : B.Stride;
  if (Stride < Row) return TBufferKind::PointerOnly;  // negative (bottom-up) too: not offered
  long long Offset = B.Offset < B.MaxSize ? B.Offset : B.MaxSize;
  // The last row needs only its pixels, not a full stride: 100 x 10 at stride 416 takes 9 * 416 +
  // 400 = 4144 bytes.
  if (Offset + Stride * (Height - 1) + Row > static_cast<long long>(B.MaxSize)) return TBufferKind::PointerOnly;
  Span.Offset = static_cast<std::size_t>(Offset);
  Span.Stride = static_cast<int>(Stride);
  return TBufferKind::Frame;
}

TBatchPlan PlanBatch(const std::vector<TBufferFacts>& Batch, int Width, int Height) {
  TBatchPlan Plan;
  for (int I = 0; I < static_cast<int>(Batch.size()); ++I) {
    TFrameSpan Span;
    switch (Classify(Batch[I], Width, Height, Span)) {
      case TBufferKind::Corrupted:
        ++Plan.Corrupted;
        continue;
      case TBufferKind::PointerOnly:
        ++Plan.PointerOnly;
        break;
      case TBufferKind::Frame:
        ++Plan.Frames;
        // Leaves only the switch: the buffer is counted, and its pointer is still taken below.
        if (Batch[I].BeforeResume) break;
        Plan.Frame = I;
        Plan.Span = Span;
        break;
    }
    if (Batch[I].HasPointer) Plan.Pointer = I;
  }
  return Plan;
}

}  // namespace screencast
