// What the screen cast does with the buffers a stream hands over, decided
// on plain facts about them, without PipeWire, so that the headless build
// tests it.
//
// A dispatch dequeues every buffer that has come (a batch, oldest first).
// Of a batch only the newest frame with usable pixels is copied, and only
// the newest pointer position is reported; a buffer whose header is
// flagged corrupted gives neither, and one recorded before a resume gives no
// frame. The offsets and stride a buffer claims
// are checked against its memory before any copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace screencast {

struct TBufferFacts {
  bool HeaderCorrupted = false;  // SPA_META_HEADER_FLAG_CORRUPTED
  bool HasMemory = false;        // the first data block is mapped and has a chunk
  bool ChunkCorrupted = false;   // SPA_CHUNK_FLAG_CORRUPTED
  std::uint32_t MaxSize = 0;     // the data block's size
  std::uint32_t Offset = 0, Size = 0;  // the chunk: where the pixels start, how many bytes
  std::int32_t Stride = 0;       // 0: rows packed
  bool HasPointer = false;       // valid cursor metadata
  // Recorded before the streams were started again after a pause: its
  // pixels are not what the screen shows now.
  bool BeforeResume = false;
  int PointerX = 0, PointerY = 0;
};

enum class TBufferKind {
  Corrupted,    // nothing in it counts, not even the pointer
  PointerOnly,  // no usable pixels (an empty chunk: the compositor sends the pointer alone)
  Frame,        // a whole frame of Width x Height pixels
};

// Where a frame's rows are in the buffer's memory.
struct TFrameSpan {
  std::size_t Offset = 0;
  int Stride = 0;
};

// A buffer of a stream whose frames are Width x Height, four bytes a pixel.
// A frame's span lies within the memory: the offset is clamped to it, and a
// stride below one row's bytes, or rows reaching past the end, leave no
// usable pixels.
TBufferKind Classify(const TBufferFacts& B, int Width, int Height, TFrameSpan& Span);

// What to take from a batch: the buffer whose frame is copied and the one
// whose pointer is reported (-1 for none), and what the batch held.
struct TBatchPlan {
  int Frame = -1;
  TFrameSpan Span;
  int Pointer = -1;
  int Frames = 0, PointerOnly = 0, Corrupted = 0;
};
TBatchPlan PlanBatch(const std::vector<TBufferFacts>& Batch, int Width, int Height);

}  // namespace screencast
