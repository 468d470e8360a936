// The About window's acknowledgement as the X11 program draws it: "Courier
// New" at height -13, which fontconfig resolves to Liberation Mono. Loaded
// from the stored form, the label wraps to three lines at its stored width
// and its automatic height fits exactly those lines. Run on an Xvfb of its
// own (tests/lib/with-xvfb).
#include <gtest/gtest.h>

#include <string>

#include "ui/about/Unit2.h"
#include "vcl/backend.h"

namespace {

TEST(AboutLabel, AcknowledgementWrapsToThreeLinesInTheRealFont) {
  Application->Initialize();
  Application->CreateForm(FormaOProgramie);
  const TLabel& Ack = *FormaOProgramie->Label4;
  backend::TFontSpec Font = backend::SpecOf(*Ack.Font());
  int LineHeight = backend::FontMetrics(Font).LineHeight;
  ASSERT_GT(LineHeight, 0);

  EXPECT_EQ(Ack.Width(), 248);
  std::vector<std::string> Lines = Ack.TextLines();
  ASSERT_EQ(Lines.size(), 3u);
  for (const std::string& Line : Lines) EXPECT_LE(backend::TextExtent(Font, Line).cx, 248) << Line;
  EXPECT_EQ(Ack.Height(), 3 * LineHeight);
  RecordProperty("LineHeight", LineHeight);
  RecordProperty("Height", Ack.Height());
  DoneApplication();
}

}  // namespace
