// The Windows screen canvas's reads within one measurement
// (backends/win32/strips), which make no system call: which strips of the
// screen a measurement copies, what each read gives (CLR_INVALID where no
// monitor is), and the fall-back to one GetPixel a read when a copy fails.
#include "backends/win32/strips.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using win32::InvalidColour;
using win32::TColour;
using win32::TScreenRect;
using win32::TStrip;
using win32::TStripReader;

}  // namespace

namespace win32 {
// For readable failures.
void PrintTo(const TStrip& S, std::ostream* Out) {
  *Out << (S.Line == TStrip::Row ? "row " : "column ") << S.At << " [" << S.From << ", " << S.To << ")";
}
}  // namespace win32

namespace {

constexpr TStrip::TLine Row = TStrip::Row;
constexpr TStrip::TLine Column = TStrip::Column;

// Monitors as the system lists them: the primary at the origin first.
const TScreenRect Primary{0, 0, 1920, 1080};
const TScreenRect RightTaller{1920, 0, 3200, 1200};      // beyond W and beyond H
const TScreenRect RightShorter{1920, 0, 3200, 720};      // a gap below it, right of the primary
const TScreenRect LeftLower{-1280, 200, 0, 920};         // negative X; gaps above and below it
const TScreenRect AboveNarrow{400, -600, 1200, 0};       // negative Y, over part of the primary
const TScreenRect FarRight{3400, 0, 4000, 1080};         // 200 pixels of nothing between

// A screen whose every pixel differs from its neighbours, a fault it can be
// told to show, and a log of what was asked of it.
class TFakeScreen final : public win32::TScreenAccess {
 public:
  explicit TFakeScreen(std::vector<TScreenRect> Rects) : Rects(std::move(Rects)) {}

  std::vector<TScreenRect> Monitors() override {
    ++MonitorQueries;
    return ListsNone ? std::vector<TScreenRect>{} : Rects;
  }
  bool Transfer(const TStrip& Strip, TColour* Colours) override {
    Transfers.push_back(Strip);
    if (static_cast<int>(Transfers.size()) == RefusedTransfer) return false;
    for (long I = 0; I < Strip.Length(); ++I) {
      TScreenRect B = Strip.Bounds();
      // A transfer reaching off the monitors would be all black under Wine.
      EXPECT_TRUE(OnMonitor(Strip.Line == Row ? B.Left + I : B.Left, Strip.Line == Row ? B.Top : B.Top + I))
          << "transfer of pixels no monitor shows";
      Colours[I] = Truth(Strip.Line == Row ? B.Left + I : B.Left, Strip.Line == Row ? B.Top : B.Top + I);
    }
    return true;
  }
  TColour ReadPixel(long X, long Y) override {
    PixelReads.push_back({X, Y});
    return Truth(X, Y);
  }

  // What GetPixel gives: the colour on a monitor, CLR_INVALID elsewhere.
  TColour Truth(long X, long Y) const {
    if (!OnMonitor(X, Y)) return InvalidColour;
    return static_cast<TColour>((X * 7919 + Y * 104729 + Frame * 31) & 0xFFFFFF);
  }
  bool OnMonitor(long X, long Y) const {
    for (const TScreenRect& R : Rects)
      if (R.Contains(X, Y)) return true;
    return false;
  }

  std::vector<TScreenRect> Rects;
  int Frame = 0;          // the screen changes when this does
  int RefusedTransfer = 0;  // this one of Transfers (counting from 1) is refused
  bool ListsNone = false;  // EnumDisplayMonitors lists no monitor
  int MonitorQueries = 0;
  std::vector<TStrip> Transfers;
  std::vector<std::pair<long, long>> PixelReads;
};

TEST(StripsTest, PiecesOfALineAreWhatMonitorsShowJoinedWhereTheyTouch) {
  struct TCase {
    std::string Name;
    std::vector<TScreenRect> Monitors;
    TStrip::TLine Line;
    long At;
    std::vector<TStrip> Pieces;
  };
  const std::vector<TCase> Cases = {
      {"one monitor's row", {Primary}, Row, 500, {{Row, 500, 0, 1920}}},
      {"one monitor's column", {Primary}, Column, 7, {{Column, 7, 0, 1080}}},
      {"its first row", {Primary}, Row, 0, {{Row, 0, 0, 1920}}},
      {"its last column", {Primary}, Column, 1919, {{Column, 1919, 0, 1080}}},
      {"above it", {Primary}, Row, -1, {}},
      {"right of it", {Primary}, Column, 1920, {}},
      {"side by side: one piece", {Primary, RightTaller}, Row, 500, {{Row, 500, 0, 3200}}},
      {"below the primary, on the taller one", {Primary, RightTaller}, Row, 1100, {{Row, 1100, 1920, 3200}}},
      {"a column beyond W", {Primary, RightTaller}, Column, 2500, {{Column, 2500, 0, 1200}}},
      {"listed in any order", {RightTaller, LeftLower, Primary}, Row, 500, {{Row, 500, -1280, 3200}}},
      {"a row above the left one", {Primary, LeftLower}, Row, 100, {{Row, 100, 0, 1920}}},
      {"a column through the one above", {Primary, AboveNarrow}, Column, 800, {{Column, 800, -600, 1080}}},
      {"a gap splits a row", {Primary, FarRight}, Row, 10, {{Row, 10, 0, 1920}, {Row, 10, 3400, 4000}}},
      {"mirrored monitors overlap", {Primary, {0, 0, 1280, 1024}}, Row, 10, {{Row, 10, 0, 1920}}},
      {"no monitors", {}, Row, 10, {}},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(win32::PiecesOnMonitors(C.Line, C.At, C.Monitors), C.Pieces) << C.Name;
}

TEST(StripsTest, ADibPixelReadsAsTheColourReferenceGetPixelGives) {
  struct TCase {
    std::uint32_t Dib;
    TColour Colour;
  };
  // Blue, green, red from the low byte in the DIB; red, green, blue in a COLORREF.
  const TCase Cases[] = {{0x00000000, 0x00000000}, {0x00FF0000, 0x000000FF}, {0x0000FF00, 0x0000FF00},
                         {0x000000FF, 0x00FF0000}, {0x00123456, 0x00563412},
                         {0xFF123456, 0x00563412},  // the unused byte is never part of the colour
                         {0x00FFFFFF, 0x00FFFFFF}};
  for (const TCase& C : Cases) EXPECT_EQ(win32::ColourOfDibPixel(C.Dib), C.Colour) << std::hex << C.Dib;
}

// One measurement's reads, and what they must have cost.
struct TRead {
  long X, Y;
};
struct TMeasurementCase {
  std::string Name;
  std::vector<TScreenRect> Monitors;
  std::vector<TRead> Reads;  // the first is the measurement's point
  std::vector<TStrip> Transfers;
  int PixelReads;
};

TEST(StripsTest, AMeasurementCopiesItsPointsRowAndColumnOnceAndReadsExactlyWhatGetPixelGives) {
  const std::vector<TMeasurementCase> Cases = {
      {"inside the primary",
       {Primary, RightTaller},
       {{100, 50}, {99, 50}, {100, 50}, {101, 50}, {1919, 50}, {100, 50}, {100, 49}, {100, 1079}},
       {{Row, 50, 0, 3200}, {Column, 100, 0, 1080}},
       0},
      {"the primary's top-left corner", {Primary}, {{0, 0}, {1, 0}, {0, 0}, {0, 1}}, {{Row, 0, 0, 1920}, {Column, 0, 0, 1080}}, 0},
      {"its bottom-right corner",
       {Primary},
       {{1919, 1079}, {1918, 1079}, {1919, 1079}, {1919, 1078}, {1919, 0}},
       {{Row, 1079, 0, 1920}, {Column, 1919, 0, 1080}},
       0},
      {"beyond W: the walk back reaches the primary",
       {Primary, RightTaller},
       {{2500, 500}, {2499, 500}, {1920, 500}, {1919, 500}, {0, 500}, {2500, 499}, {2500, 1199}},
       {{Row, 500, 0, 3200}, {Column, 2500, 0, 1200}},
       0},
      {"beyond H: the row below the primary has only the taller monitor",
       {Primary, RightTaller},
       {{2000, 1100}, {1920, 1100}, {1919, 1100}, {0, 1100}, {2000, 1099}, {2000, 1080}, {2000, 1200}},
       {{Row, 1100, 1920, 3200}, {Column, 2000, 0, 1200}},
       0},
      {"in the gap below a shorter monitor right of the primary",
       {Primary, RightShorter},
       {{1000, 900}, {1919, 900}, {1920, 900}, {3199, 900}, {1000, 899}},
       {{Row, 900, 0, 1920}, {Column, 1000, 0, 1080}},
       0},
      {"at negative X, on the monitor left of the primary",
       {Primary, LeftLower},
       {{-10, 500}, {-11, 500}, {-1280, 500}, {-1281, 500}, {0, 500}, {-10, 199}, {-10, 200}, {-10, 919}, {-10, 920}},
       {{Row, 500, -1280, 1920}, {Column, -10, 200, 920}},
       0},
      {"left of the primary where no monitor is",
       {Primary, LeftLower},
       {{5, 100}, {4, 100}, {0, 100}, {-1, 100}, {-500, 100}},
       {{Row, 100, 0, 1920}},
       0},
      {"at negative Y, above the primary",
       {Primary, AboveNarrow},
       {{800, -300}, {800, -301}, {800, -600}, {800, -601}, {800, 0}, {800, 1079}, {399, -300}, {1200, -300}},
       {{Row, -300, 400, 1200}, {Column, 800, -600, 1080}},
       0},
      {"a row split by a gap: a piece is copied only when read",
       {Primary, FarRight},
       {{3500, 10}, {3400, 10}, {3399, 10}, {1920, 10}, {1919, 10}, {3500, 11}},
       {{Row, 10, 3400, 4000}, {Row, 10, 0, 1920}, {Column, 3500, 0, 1080}},
       0},
      {"reads off the point's row and column are GetPixel's", {Primary}, {{10, 10}, {11, 11}, {10, 11}}, {{Row, 10, 0, 1920}, {Column, 10, 0, 1080}}, 1},
      {"a point off every monitor copies nothing", {Primary}, {{-5, -5}, {-4, -5}, {-5, -4}}, {}, 0},
  };
  for (const TMeasurementCase& C : Cases) {
    TFakeScreen Screen(C.Monitors);
    TStripReader Reader;
    Reader.BeginMeasurement();
    for (const TRead& R : C.Reads)
      EXPECT_EQ(Reader.Read(Screen, R.X, R.Y), Screen.Truth(R.X, R.Y)) << C.Name << ": at " << R.X << "," << R.Y;
    EXPECT_EQ(Screen.Transfers, C.Transfers) << C.Name;
    EXPECT_EQ(static_cast<int>(Screen.PixelReads.size()), C.PixelReads) << C.Name;
    EXPECT_EQ(Reader.Cost().Transfers, static_cast<int>(C.Transfers.size())) << C.Name;
    EXPECT_EQ(Reader.Cost().PixelReads, C.PixelReads) << C.Name;
    EXPECT_EQ(Reader.Cost().Reads, static_cast<int>(C.Reads.size())) << C.Name;
    EXPECT_LE(Screen.MonitorQueries, 1) << C.Name;
    Reader.EndMeasurement();
    EXPECT_FALSE(Reader.TakeFirstFallBack()) << C.Name;
  }
}

// A flat full-HD screen, read as SpanWidth and SpanHeight read it at its
// centre: about 6,000 reads, two transfers, not one GetPixel.
TEST(StripsTest, TheWorstCaseMeasurementCostsTwoTransfers) {
  TFakeScreen Screen({Primary});
  TStripReader Reader;
  Reader.BeginMeasurement();
  const long X = 960, Y = 540;
  for (int Pass = 0; Pass < 2; ++Pass) {
    bool Rows = Pass == 0;
    long From = Rows ? X : Y, Size = Rows ? 1920 : 1080;
    auto At = [&](long I) { return Rows ? Reader.Read(Screen, I, Y) : Reader.Read(Screen, X, I); };
    At(From);
    for (long I = From; I > 0; --I) At(I - 1);
    for (long I = 0; I < Size; ++I) At(I);
  }
  EXPECT_EQ(Reader.Cost().Reads, 2 + 960 + 1920 + 540 + 1080);
  EXPECT_EQ(Reader.Cost().Transfers, 2);
  EXPECT_EQ(Reader.Cost().PixelReads, 0);
  EXPECT_TRUE(Screen.PixelReads.empty());
  Reader.EndMeasurement();
}

TEST(StripsTest, NothingCopiedInOneMeasurementAnswersAReadOfTheNext) {
  TFakeScreen Screen({Primary});
  TStripReader Reader;
  Reader.BeginMeasurement();
  TColour Before = Reader.Read(Screen, 100, 50);
  Reader.EndMeasurement();
  Screen.Frame = 1;  // the screen changed between the two
  EXPECT_NE(Screen.Truth(100, 50), Before);
  Reader.BeginMeasurement();
  EXPECT_EQ(Reader.Read(Screen, 100, 50), Screen.Truth(100, 50));
  EXPECT_EQ(Reader.Read(Screen, 100, 51), Screen.Truth(100, 51));
  EXPECT_EQ(Reader.Cost().Transfers, 2) << "the new measurement copies its own row and column";
  Reader.EndMeasurement();
  EXPECT_EQ(Screen.Transfers.size(), 3u);
  EXPECT_EQ(Screen.MonitorQueries, 2) << "the monitors are asked afresh by each measurement";

  // Outside a measurement every read is GetPixel's, at once.
  Screen.Frame = 2;
  EXPECT_EQ(Reader.Read(Screen, 100, 50), Screen.Truth(100, 50));
  EXPECT_EQ(Reader.Read(Screen, 101, 50), Screen.Truth(101, 50));
  EXPECT_EQ(Screen.Transfers.size(), 3u);
  EXPECT_EQ(Screen.PixelReads.size(), 2u);
}

TEST(StripsTest, AMeasurementInsideAnotherStartsAfreshAndSoDoesTheRestOfTheOuter) {
  TFakeScreen Screen({Primary});
  TStripReader Reader;
  Reader.BeginMeasurement();
  Reader.Read(Screen, 100, 50);
  Screen.Frame = 1;
  Reader.BeginMeasurement();
  EXPECT_EQ(Reader.Read(Screen, 100, 50), Screen.Truth(100, 50));
  Reader.EndMeasurement();
  EXPECT_TRUE(Reader.Measuring());
  Screen.Frame = 2;
  EXPECT_EQ(Reader.Read(Screen, 101, 50), Screen.Truth(101, 50));
  Reader.EndMeasurement();
  EXPECT_FALSE(Reader.Measuring());
  EXPECT_EQ(Screen.Transfers.size(), 3u);
}

TEST(StripsTest, AFailedTransferMakesTheRestOfThatMeasurementReadPixelByPixelAndIsToldOnce) {
  struct TCase {
    std::string Name;
    bool ListsNone;       // no monitor listed
    int RefusedTransfer;  // the first refused, counting from 1
    std::vector<TRead> Reads;
    int Transfers;   // asked for, the refused one included
    int PixelReads;  // the reads GetPixel answered
  };
  const std::vector<TCase> Cases = {
      {"the row's copy refused", false, 1, {{100, 50}, {99, 50}, {100, 49}, {100, 51}}, 1, 4},
      {"the column's copy refused after the row's",
       false, 2, {{100, 50}, {99, 50}, {100, 49}, {100, 51}, {98, 50}}, 2, 3},
      {"no monitor listed (a display change under way)", true, 0, {{100, 50}, {99, 50}}, 0, 2},
  };
  for (const TCase& C : Cases) {
    TFakeScreen Screen({Primary});
    Screen.RefusedTransfer = C.RefusedTransfer;
    Screen.ListsNone = C.ListsNone;  // GetPixel still knows the screen then
    TStripReader Reader;
    Reader.BeginMeasurement();
    for (const TRead& R : C.Reads)
      EXPECT_EQ(Reader.Read(Screen, R.X, R.Y), Screen.Truth(R.X, R.Y)) << C.Name << ": at " << R.X << "," << R.Y;
    EXPECT_EQ(static_cast<int>(Screen.Transfers.size()), C.Transfers) << C.Name;
    EXPECT_EQ(static_cast<int>(Screen.PixelReads.size()), C.PixelReads) << C.Name;
    EXPECT_EQ(Reader.Cost().PixelReads, C.PixelReads) << C.Name;
    Reader.EndMeasurement();
    EXPECT_TRUE(Reader.TakeFirstFallBack()) << C.Name << ": the first fall-back is told";
    EXPECT_FALSE(Reader.TakeFirstFallBack()) << C.Name << ": and only once";

    // The next measurement copies again; a later failure is not told again.
    Screen.ListsNone = false;
    Screen.RefusedTransfer = 0;
    Screen.Transfers.clear();
    Reader.BeginMeasurement();
    Reader.Read(Screen, 100, 50);
    Reader.Read(Screen, 100, 49);
    EXPECT_EQ(Reader.Cost().Transfers, 2) << C.Name;
    EXPECT_EQ(Reader.Cost().PixelReads, 0) << C.Name;
    Reader.EndMeasurement();
    Screen.Transfers.clear();
    Screen.RefusedTransfer = 1;
    Reader.BeginMeasurement();
    Reader.Read(Screen, 100, 50);
    EXPECT_EQ(Reader.Cost().FailedTransfers, 1) << C.Name;
    Reader.EndMeasurement();
    EXPECT_FALSE(Reader.TakeFirstFallBack()) << C.Name;
  }
}

}  // namespace
