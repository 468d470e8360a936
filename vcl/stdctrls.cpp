/*
 * Implements a text label that breaks its caption into lines, sizes itself to them and paints
 * them. TextLines does the breaking for both AdjustBounds and Paint, so the measured height and
 * the drawn lines agree. Setters and change notices lead to AdjustBounds where the size may depend
 * on the value, and to Invalidate where the look does.
 */
#include "vcl/stdctrls.h"

#include <algorithm>

#include "vcl/backend.h"

namespace {

std::vector<std::string> SplitParagraphs(const std::string& Text) {
  // Starts with one empty paragraph, so even empty text yields a line.
  std::vector<std::string> Paragraphs(1);
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // Skips the CR of a CR LF pair and lets the LF make the break; otherwise "a\r\nb" would gain
    // an empty line between a and b.
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
    if (Text[I] == '\n' || Text[I] == '\r')
      Paragraphs.emplace_back();
    else
      Paragraphs.back() += Text[I];
  }
  return Paragraphs;
}

// Greedy word wrap: as many words on a line as fit the width; a word wider
// than the width stands on a line of its own.
void WrapParagraph(const std::string& Paragraph, int Width, const backend::TFontSpec& Font,
                   std::vector<std::string>& Lines) {
  std::string Line;
  std::size_t I = 0;
  while (I < Paragraph.size()) {
    std::size_t End = Paragraph.find(' ', I);
    if (End == std::string::npos) End = Paragraph.size();
    std::string Word = Paragraph.substr(I, End - I);
    std::string Candidate = Line.empty() ? Word : Line + " " + Word;
    // The first word of a line is accepted unmeasured, which is how an overlong word gets its own
    // line. If characters were 10 wide and Width 50, "aa bb" would fit exactly, "aa bb cc" at 80
    // would not, and "cc" would start the next line.
    if (!Line.empty() && backend::TextExtent(Font, Candidate).cx > Width) {
      Lines.push_back(Line);
      Line = Word;
    } else {
      Line = Candidate;
    }
    I = End + 1;
  }
  // Also runs for an empty paragraph, so blank lines keep their place.
  Lines.push_back(Line);
}

}  // namespace

const TClassInfo& TLabel::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TLabel", &TGraphicControl::StaticClassInfo()};
    C.Create = published::Factory<TLabel>();
    C.Properties = {
        published::Enum("Alignment", &TLabel::SetAlignment,
                        {"taLeftJustify", "taRightJustify", "taCenter"}),
        published::Boolean("AutoSize", &TLabel::SetAutoSize),
        published::Boolean("Transparent", &TLabel::SetTransparent),
        published::Boolean("WordWrap", &TLabel::SetWordWrap),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TLabel::ClassInfo() const { return StaticClassInfo(); }

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  // Switching it off leaves the present size, as AdjustBounds then returns at once.
  AdjustBounds();
}

void TLabel::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  AdjustBounds();
  // Needed besides AdjustBounds, which does nothing without AutoSize although the line breaks may
  // still change.
  Invalidate();
}

std::vector<std::string> TLabel::TextLines() const {
  std::vector<std::string> Lines;
  backend::TFontSpec Font = backend::SpecOf(*FFont);
  for (const std::string& Paragraph : SplitParagraphs(FCaption)) {
    if (FWordWrap)
      WrapParagraph(Paragraph, FWidth, Font, Lines);
    else
      Lines.push_back(Paragraph);
  }
  return Lines;
}

void TLabel::AdjustBounds() {
  // While loading, the properties may be incomplete; Loaded runs this again afterwards.
  if (!FAutoSize || Loading()) return;
  backend::TFontSpec Font = backend::SpecOf(*FFont);
  int LineHeight = backend::FontMetrics(Font).LineHeight;
  std::vector<std::string> Lines = TextLines();
  int TextWidth = 0;
  for (const std::string& Line : Lines)
    // An empty caption is measured as a space, so the label keeps a size.
    TextWidth = std::max(TextWidth, backend::TextExtent(Font, Line.empty() ? " " : Line).cx);
  // Wrapped text needs a given width to break against, so there only the height follows the text.
  int NewWidth = FWordWrap ? FWidth : TextWidth;
  int NewLeft = FLeft;
  // Keeps the right edge in place: Left 100 and width 65 shrinking to 40 gives Left 125, with the
  // edge still at 165.
  if (FAlignment == taRightJustify && !FWordWrap) NewLeft = FLeft + FWidth - NewWidth;
  SetBounds(NewLeft, FTop, NewWidth, LineHeight * static_cast<int>(Lines.size()));
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::Paint() {
  TWinControl* Host = WindowHost();
  // HandleAllocated is asked before Handle, since a form's Handle would create the window and
  // painting should not cause that.
  if (Host == nullptr || !Host->HandleAllocated()) return;
  backend::WindowId Window = Host->Handle();
  TRect Rect = RectInForm();
  if (!FTransparent) backend::FillRect(Window, Rect, EffectiveColor());
  backend::TFontSpec Font = backend::SpecOf(*FFont);
  // Changes the local spec only; the label's own font keeps its colour for when it is enabled
  // again.
  if (!FEnabled) Font.Color = clGrayText;
  int LineHeight = backend::FontMetrics(Font).LineHeight;
  int Y = Rect.Top;
  for (const std::string& Line : TextLines()) {
    int LineWidth = backend::TextExtent(Font, Line).cx;
    int X = Rect.Left;
    if (FAlignment == taRightJustify) X = Rect.Right - LineWidth;
    // Shares the spare width between both sides: 100 wide with a 40 wide line starts 30 in. A line
    // wider than the label gets a start left of it.
    if (FAlignment == taCenter) X = Rect.Left + (Rect.Width() - LineWidth) / 2;
    backend::PaintText(Window, X, Y, Rect, Line, Font);
    Y += LineHeight;
  }
}
