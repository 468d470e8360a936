// What the screen cast takes from a stream's buffers: which count, where a
// frame's rows are, and what one dispatch's batch yields.
#include <gtest/gtest.h>

#include <vector>

#include "backends/x11/sources/screencast_buffers.h"

using screencast::Classify;
using screencast::PlanBatch;
using screencast::TBufferFacts;
using screencast::TBufferKind;
using screencast::TFrameSpan;

namespace {

// Frames of 100x10 pixels: a row is 400 bytes.
const int W = 100, H = 10;

// The defaults describe ten packed rows that exactly fill the memory, 10 * 400 = 4000 bytes, so a
// case changes only the argument it is about.
TBufferFacts Frame(std::uint32_t Offset = 0, std::int32_t Stride = 400, std::uint32_t MaxSize = 4000) {
  TBufferFacts B;
  B.HasMemory = true;
  B.MaxSize = MaxSize;
  B.Offset = Offset;
  // Size is what remains after Offset, held at 0 once Offset reaches MaxSize: the unsigned
  // subtraction would otherwise wrap to a huge size. Frame(64, 400, 4064) gets 4000, Frame(5000,
  // 400, 4000) gets 0.
  B.Size = MaxSize - (Offset < MaxSize ? Offset : MaxSize);
  B.Stride = Stride;
  return B;
}

// Takes and returns the buffer by value, as the other wrappers do, so they nest freely in the
// tables: Corrupted(WithPointer(Frame(), 9, 9)).
TBufferFacts WithPointer(TBufferFacts B, int X, int Y) {
  B.HasPointer = true;
  B.PointerX = X;
  B.PointerY = Y;
  return B;
}

TBufferFacts BeforeResume(TBufferFacts B) {
  B.BeforeResume = true;
  return B;
}

TBufferFacts PointerOnly(int X, int Y) {
  TBufferFacts B = Frame();
  B.Size = 0;  // an empty chunk: mutter's cursor-only buffer
  return WithPointer(B, X, Y);
}

// Flags the header, which costs the whole buffer, its pointer included. The chunk's own flag, set
// in ChunkCorrupted, costs only the pixels: that buffer still counts as pointer-only.
TBufferFacts Corrupted(TBufferFacts B) {
  B.HeaderCorrupted = true;
  return B;
}

struct TClassifyCase {
  const char* Name;
  TBufferFacts Buffer;
  TBufferKind Kind;
  // Offset and Stride are compared only where Kind is Frame; the zeros in the other rows are
  // fillers.
  std::size_t Offset;
  int Stride;
};

TBufferFacts ChunkCorrupted() {
  TBufferFacts B = Frame();
  B.ChunkCorrupted = true;
  return B;
}

TBufferFacts Unmapped() {
  TBufferFacts B = Frame();
  B.HasMemory = false;
  return B;
}

// A frame needs nine strides and one 400-byte last row after its offset; the last row needs no
// padding. With stride 512 that is 512 * 9 + 400 = 5008 bytes, and one byte less makes the buffer
// pointer-only. With offset 1 and stride 400 the rows end at 4001, one past the 4000 available.
const TClassifyCase ClassifyCases[] = {
    {"packed_frame", Frame(), TBufferKind::Frame, 0, 400},
    {"stride_zero_means_packed", Frame(0, 0), TBufferKind::Frame, 0, 400},
    {"padded_rows", Frame(0, 512, 512 * 9 + 400), TBufferKind::Frame, 0, 512},
    {"offset_inside", Frame(64, 400, 4064), TBufferKind::Frame, 64, 400},
    {"last_row_short", Frame(0, 512, 512 * 9 + 399), TBufferKind::PointerOnly, 0, 0},
    {"offset_past_the_memory", Frame(5000, 400, 4000), TBufferKind::PointerOnly, 0, 0},
    {"offset_pushes_rows_out", Frame(1, 400, 4000), TBufferKind::PointerOnly, 0, 0},
    {"stride_below_a_row", Frame(0, 396), TBufferKind::PointerOnly, 0, 0},
    {"bottom_up_stride", Frame(0, -400), TBufferKind::PointerOnly, 0, 0},
    {"empty_chunk", PointerOnly(1, 1), TBufferKind::PointerOnly, 0, 0},
    {"chunk_flagged_corrupted", ChunkCorrupted(), TBufferKind::PointerOnly, 0, 0},
    {"not_mapped", Unmapped(), TBufferKind::PointerOnly, 0, 0},
    {"header_flagged_corrupted", Corrupted(Frame()), TBufferKind::Corrupted, 0, 0},
    {"corrupted_pointer_only", Corrupted(PointerOnly(1, 1)), TBufferKind::Corrupted, 0, 0},
};

class ClassifyBuffer : public testing::TestWithParam<TClassifyCase> {};

TEST_P(ClassifyBuffer, KindAndSpan) {
  const TClassifyCase& C = GetParam();
  TFrameSpan Span;
  ASSERT_EQ(Classify(C.Buffer, W, H, Span), C.Kind);
  if (C.Kind != TBufferKind::Frame) return;
  EXPECT_EQ(Span.Offset, C.Offset);
  EXPECT_EQ(Span.Stride, C.Stride);
}

INSTANTIATE_TEST_SUITE_P(Table, ClassifyBuffer, testing::ValuesIn(ClassifyCases),
                         [](const auto& I) { return std::string(I.param.Name); });

struct TBatchCase {
  const char* Name;
  std::vector<TBufferFacts> Batch;  // oldest first
  // The two are picked independently, so they may name different buffers: in the three-frame case
  // the frame is 2 and the pointer 1.
  int Frame, Pointer;               // indices into the batch; -1 for none
  // Each buffer adds to exactly one of these counts, so they sum to the batch's size. A frame from
  // before a resume still counts in Frames, though it is not copied.
  int Frames, PointerOnly, Corrupted;
};

// A stale frame still gives its pointer, while a corrupted buffer gives neither. A stride of 396,
// below the 400-byte row, turns a buffer pointer-only: its pointer is taken and the older frame is
// kept.
const TBatchCase BatchCases[] = {
    {"empty", {}, -1, -1, 0, 0, 0},
    {"one_frame_with_pointer", {WithPointer(Frame(), 5, 6)}, 0, 0, 1, 0, 0},
    {"newest_of_three_frames_copied_once", {Frame(), WithPointer(Frame(), 1, 1), Frame()}, 2, 1, 3, 0, 0},
    {"newest_pointer_from_a_pointer_only_buffer", {WithPointer(Frame(), 1, 1), PointerOnly(2, 2)}, 0, 1, 1, 1, 0},
    {"corrupted_newest_frame_skipped_pointer_too",
     {WithPointer(Frame(), 1, 1), Corrupted(WithPointer(Frame(), 9, 9))}, 0, 0, 1, 0, 1},
    {"only_corrupted", {Corrupted(WithPointer(Frame(), 9, 9)), Corrupted(PointerOnly(3, 3))}, -1, -1, 0, 0, 2},
    {"pointer_only_batch", {PointerOnly(1, 1), PointerOnly(2, 2), PointerOnly(3, 3)}, -1, 2, 0, 3, 0},
    {"unusable_frame_keeps_older", {Frame(), WithPointer(Frame(0, 396), 4, 4)}, 0, 1, 1, 1, 0},
    // A pause and a resume: what was recorded before the resume shows the
    // screen as it was, never measured.
    {"frame_from_before_a_resume_is_not_copied", {BeforeResume(WithPointer(Frame(), 1, 1))}, -1, 0, 1, 0, 0},
    {"fresh_frame_after_a_stale_one", {BeforeResume(Frame()), Frame()}, 1, -1, 2, 0, 0},
    {"stale_newest_keeps_no_older_stale", {BeforeResume(Frame()), BeforeResume(Frame())}, -1, -1, 2, 0, 0},
};

class Batch : public testing::TestWithParam<TBatchCase> {};

TEST_P(Batch, NewestFrameAndNewestPointer) {
  const TBatchCase& C = GetParam();
  screencast::TBatchPlan Plan = PlanBatch(C.Batch, W, H);
  EXPECT_EQ(Plan.Frame, C.Frame);
  EXPECT_EQ(Plan.Pointer, C.Pointer);
  EXPECT_EQ(Plan.Frames, C.Frames);
  EXPECT_EQ(Plan.PointerOnly, C.PointerOnly);
  EXPECT_EQ(Plan.Corrupted, C.Corrupted);
}

INSTANTIATE_TEST_SUITE_P(Table, Batch, testing::ValuesIn(BatchCases),
                         [](const auto& I) { return std::string(I.param.Name); });

}  // namespace
