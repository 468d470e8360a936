#include "vcl/formparser.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "vcl/classes.h"

void TFormReading::Fail(int Line, const std::string& Message) const {
  throw EReadError("Error reading form " + FResource + ", line " + std::to_string(Line) + ": " +
                   Message);
}

namespace {

// A string's first characters, control characters shown as '?', so that a
// message stays one short line whatever the definition holds.
std::string Quoted(const std::string& Text) {
  constexpr std::size_t Shown = 40;
  std::string Out = "'";
  for (std::size_t I = 0; I < Text.size() && I < Shown; ++I) {
    auto C = static_cast<unsigned char>(Text[I]);
    Out += (C < 0x20 || C == 0x7F) ? '?' : Text[I];
  }
  if (Text.size() > Shown) Out += "...";
  return Out + "'";
}

}  // namespace

std::string DescribeFormValue(TFormValue::TKind Kind, const std::string& Text) {
  using TKind = TFormValue::TKind;
  switch (Kind) {
    case TKind::Integer:
    case TKind::Float:
      return "number " + Text;
    case TKind::String:
      return "a string " + Quoted(Text);
    case TKind::Identifier:
      return "identifier '" + Text + "'";
    case TKind::Set:
      return "a set";
    case TKind::List:
      return "a list";
    case TKind::Items:
      return "an item list";
    case TKind::Binary:
      return "binary data";
  }
  return "a value";
}

std::string DescribeFormObject(const std::string& Name, const std::string& ClassName) {
  return Name.empty() ? "an unnamed " + ClassName + " object" : "object '" + Name + "'";
}

namespace {

// Keywords have no kind of their own: 'object', 'item' and 'end' arrive as Identifier and get
// their meaning from where the parser looks for them.
enum class TTokenKind { EndOfText, Identifier, Integer, Float, String, Binary, Symbol };

// Kind tells which of the value fields hold something. A fresh token is already a valid EndOfText,
// which the lexer relies on at the end of the text.
struct TToken {
  TTokenKind Kind = TTokenKind::EndOfText;
  int Line = 1;
  std::string Text;  // identifier, string value, binary bytes, or the number as written
  std::int64_t Integer = 0;
  double Float = 0;
  char Symbol = 0;
};

// The cast matters: bytes from 0x80 up may be negative as char, and passing a negative value to
// isalpha or isalnum is undefined unless it is EOF.
bool IsIdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IsIdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Returns -1 for a character that is no hexadecimal digit, so callers use the sign both to end a
// run of digits and to refuse a stray character.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Blanks, control characters and bytes beyond ASCII are given by number, since they would be
// invisible or broken in a message: a tab reads "character #9".
std::string DescribeChar(char C) {
  auto U = static_cast<unsigned char>(C);
  if (U >= 0x21 && U < 0x7F) return std::string("character '") + C + "'";
  return "character #" + std::to_string(U);
}

// The caller must pass a code of at most 0x10FFFF outside the surrogate range; nothing is checked
// here. The lead byte carries the top bits and each following byte six more: 0xE9 becomes C3 A9,
// and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& Out, std::uint32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

// Works from the bit patterns: a lead byte says how many bytes follow, and each of those must
// begin with the bits 10. Empty text and pure ASCII count as valid.
bool ValidUtf8(const std::string& S) {
  for (std::size_t I = 0; I < S.size();) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    // The shifts leave just the marker bits: 110 is 6, 1110 is 14 and 11110 is 30. For example
    // 0xE2 >> 4 is 14, so two more bytes must follow. A continuation byte met here, such as 0x80,
    // gives -1.
    int More = C < 0x80 ? 0 : (C >> 5) == 6 ? 1 : (C >> 4) == 14 ? 2 : (C >> 3) == 30 ? 3 : -1;
    // A sequence needs More + 1 bytes. With C3 as the last byte, one byte is left and More is 1,
    // so the text is refused before the loop below could read past its end.
    if (More < 0 || S.size() - I <= static_cast<std::size_t>(More)) return false;
    for (int K = 1; K <= More; ++K)
      if ((static_cast<unsigned char>(S[I + static_cast<std::size_t>(K)]) >> 6) != 2) return false;
    I += static_cast<std::size_t>(More) + 1;
  }
  return true;
}

// Every text leaves the reader as UTF-8, so no one after it guesses: a
// definition that is valid UTF-8 is taken as it is; any other is read as
// Latin-1, where each byte is the character of that number, as a #nnn code
// names one.
class TFormLexer : TFormReading {
 public:
  TFormLexer(const std::string& ResourceName, const std::string& Text)
      : TFormReading(ResourceName), FText(Text), FLatin1(!ValidUtf8(Text)) {
    if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
  }

  // The first character after the blanks picks the reader. Calling this again at the end of the
  // text is harmless and gives EndOfText each time.
  TToken Next() {
    SkipBlanks();
    TToken T;
    // Taken after the blanks are skipped, so it is the line the token begins on rather than the
    // one where the previous token ended.
    T.Line = FLine;
    if (FPos >= FText.size()) return T;
    char C = FText[FPos];
    if (IsIdentStart(C)) {
      std::size_t Start = FPos;
      while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
      T.Kind = TTokenKind::Identifier;
      T.Text = FText.substr(Start, FPos - Start);
    } else if (IsDigit(C) || C == '$' || (C == '-' && StartsNumber(FPos + 1))) {
      ReadNumber(T);
    } else if (C == '\'' || C == '#') {
      ReadString(T);
    } else if (C == '{') {
      ReadBinary(T);
    } else if (C == '=' || C == ':' || C == '.' || C == ',' || C == '[' || C == ']' || C == '(' ||
               C == ')' || C == '<' || C == '>' || C == '+') {
      T.Kind = TTokenKind::Symbol;
      T.Symbol = C;
      T.Text = std::string(1, C);
      ++FPos;
    } else {
      Fail(FLine, "unexpected " + DescribeChar(C));
    }
    return T;
  }

 private:
  // Line counting happens here and nowhere else. That is enough because no token steps over a line
  // break by itself: strings refuse them and binary data comes back here for its blanks. Counting
  // '\n' but not '\r' makes a CR LF pair one line.
  void SkipBlanks() {
    while (FPos < FText.size()) {
      char C = FText[FPos];
      if (C == '\n') {
        ++FLine;
      } else if (C != ' ' && C != '\t' && C != '\r' && C != '\f' && C != '\v') {
        return;
      }
      ++FPos;
    }
  }

  bool StartsNumber(std::size_t At) const {
    return At < FText.size() && (IsDigit(FText[At]) || FText[At] == '$');
  }

  // Gathers the digits as an unsigned magnitude and applies the sign last. The digit loops run on
  // after an overflow so that the message can show the whole number; Magnitude may wrap meanwhile,
  // which is why TooLarge, once set, is never cleared.
  void ReadNumber(TToken& T) {
    std::size_t Start = FPos;
    bool Negative = FText[FPos] == '-';
    if (Negative) ++FPos;
    // Magnitudes up to 2^63 fit both signs; anything larger is no property's value.
    constexpr std::uint64_t Limit = std::uint64_t{1} << 63;
    std::uint64_t Magnitude = 0;
    bool TooLarge = false;
    if (FText[FPos] == '$') {
      ++FPos;
      std::size_t Digits = FPos;
      while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) {
        // Limit >> 4 is 2^59; a larger magnitude would pass 2^63 once shifted. Exactly 2^59 is let
        // through and gives 2^63 plus the new digit, which still fits 64 bits and is judged by the
        // range check at the end.
        if (Magnitude > (Limit >> 4)) TooLarge = true;
        Magnitude = (Magnitude << 4) | static_cast<std::uint64_t>(HexValue(FText[FPos]));
        ++FPos;
      }
      if (FPos == Digits) Fail(FLine, "expected hexadecimal digits after '$'");
    } else {
      while (FPos < FText.size() && IsDigit(FText[FPos])) {
        auto Digit = static_cast<std::uint64_t>(FText[FPos] - '0');
        // Tests before multiplying, so the test itself cannot overflow. After 922337203685477580 a
        // digit 8 is accepted, giving exactly 2^63, while a digit 9 sets TooLarge.
        if (Magnitude > (Limit - Digit) / 10) TooLarge = true;
        Magnitude = Magnitude * 10 + Digit;
        ++FPos;
      }
      // For a float the magnitude and TooLarge no longer count: the value is converted afresh from
      // the text, so a long integer part is no error here.
      if (ReadFraction()) {
        T.Kind = TTokenKind::Float;
        T.Text = FText.substr(Start, FPos - Start);
        const char* First = T.Text.data();
        // from_chars ignores the locale, so '.' is the decimal point on any system. The end is
        // compared too, so that a number converted only in part is refused; 1e999 fails as out of
        // range.
        auto [End, Error] = std::from_chars(First, First + T.Text.size(), T.Float);
        if (Error != std::errc() || End != First + T.Text.size())
          Fail(FLine, "number " + T.Text + " is out of range");
        return;
      }
    }
    T.Text = FText.substr(Start, FPos - Start);
    // Keeps a number from running into a name: 12abc is refused rather than split in two. An
    // exponent without digits, as in 1e, ends up here as well.
    if (FPos < FText.size() && IsIdentChar(FText[FPos]))
      Fail(FLine, "unexpected " + DescribeChar(FText[FPos]) + " after number " + T.Text);
    // 2^63 itself is allowed only with a minus sign, since the signed range runs from -2^63 to
    // 2^63 - 1.
    if (TooLarge || Magnitude > Limit || (!Negative && Magnitude == Limit))
      Fail(FLine, "number " + T.Text + " is out of range");
    T.Kind = TTokenKind::Integer;
    // Negating while still unsigned avoids signed overflow: for 2^63 the subtraction gives 2^63
    // again, which converts to the lowest 64-bit integer.
    T.Integer =
        Negative ? static_cast<std::int64_t>(0 - Magnitude) : static_cast<std::int64_t>(Magnitude);
  }

  // After the integer digits: an optional fraction and exponent.
  bool ReadFraction() {
    std::size_t Save = FPos;
    bool Float = false;
    // A dot counts as a fraction only with a digit behind it; otherwise it is left for the next
    // token.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      Float = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      // Looks past the 'e' and its sign without moving FPos, so the letter is consumed only once a
      // digit is known to follow. An exponent alone is enough to make a float: 1e5 is one, 15 is
      // not.
      std::size_t At = FPos + 1;
      if (At < FText.size() && (FText[At] == '+' || FText[At] == '-')) ++At;
      if (At < FText.size() && IsDigit(FText[At])) {
        Float = true;
        FPos = At;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    if (!Float) FPos = Save;
    return Float;
  }

  // Quoted pieces and #nnn character codes written without blanks between
  // them form one string: 'Line 1'#13#10'Line 2'. A code names a character,
  // stored as UTF-8.
  void ReadString(TToken& T) {
    T.Kind = TTokenKind::String;
    int StartLine = FLine;
    while (FPos < FText.size()) {
      char C = FText[FPos];
      if (C == '\'') {
        ++FPos;
        for (;;) {
          // A string may not cross a line break, so a forgotten quote is reported on its own line
          // instead of swallowing the lines after it.
          if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
            Fail(StartLine, "unterminated string");
          char D = FText[FPos++];
          if (D == '\'') {
            // Two quotes in a row stand for one and the string goes on: 'It''s' gives It's.
            if (FPos < FText.size() && FText[FPos] == '\'') {
              T.Text += '\'';
              ++FPos;
              continue;
            }
            break;
          }
          // In Latin-1 text the byte E9 is stored as C3 A9. In UTF-8 text the bytes of a longer
          // character are copied one by one and stay together.
          if (FLatin1)
            AppendUtf8(T.Text, static_cast<unsigned char>(D));
          else
            T.Text += D;
        }
      } else if (C == '#') {
        ++FPos;
        std::uint32_t Code = 0;
        std::size_t Digits = 0;
        bool Hex = FPos < FText.size() && FText[FPos] == '$';
        if (Hex) ++FPos;
        while (FPos < FText.size() && (Hex ? HexValue(FText[FPos]) >= 0 : IsDigit(FText[FPos]))) {
          int Digit = Hex ? HexValue(FText[FPos]) : FText[FPos] - '0';
          Code = Code * (Hex ? 16 : 10) + static_cast<std::uint32_t>(Digit);
          // Checked after each digit, so Code is at most 0x10FFFF before the next multiplication
          // and cannot overflow 32 bits, however many digits are written.
          if (Code > 0x10FFFF) Fail(FLine, "character code too large in string");
          ++FPos;
          ++Digits;
        }
        if (Digits == 0) Fail(FLine, "expected a character code after '#'");
        // These are the UTF-16 surrogates, halves of a pair that have no valid UTF-8 form of their
        // own.
        if (Code >= 0xD800 && Code <= 0xDFFF)
          Fail(FLine, "character code #" + std::to_string(Code) + " is not a character");
        AppendUtf8(T.Text, Code);
      } else {
        break;
      }
    }
  }

  // { 0A1B ... } : pairs of hexadecimal digits, over any number of lines.
  void ReadBinary(TToken& T) {
    T.Kind = TTokenKind::Binary;
    int StartLine = FLine;
    ++FPos;
    // High holds the first digit of a pair until the second arrives, and -1 when none is waiting.
    // Blanks are skipped before each digit, so a pair may even be split: 0A 1B and 0 A1 B both
    // give the bytes 0A and 1B.
    int High = -1;
    for (;;) {
      SkipBlanks();
      if (FPos >= FText.size())
        Fail(StartLine, "unexpected end of text: binary data begun here has no closing '}'");
      char C = FText[FPos++];
      if (C == '}') break;
      int V = HexValue(C);
      if (V < 0) Fail(FLine, "unexpected " + DescribeChar(C) + " in binary data");
      if (High < 0) {
        High = V;
      } else {
        T.Text += static_cast<char>((High << 4) | V);
        High = -1;
      }
    }
    if (High >= 0) Fail(FLine, "binary data has an odd number of hexadecimal digits");
  }

  const std::string& FText;
  const bool FLatin1;
  std::size_t FPos = 0;
  int FLine = 1;
};

// Counts 'inherited' and 'inline' as well, although ParseObject refuses them, so that they reach
// its specific message instead of being read as property names.
bool IsObjectKeyword(const TToken& T) {
  return T.Kind == TTokenKind::Identifier &&
         (SameIdent(T.Text, "object") || SameIdent(T.Text, "inherited") ||
          SameIdent(T.Text, "inline"));
}

bool IsKeyword(const TToken& T, const char* Word) {
  return T.Kind == TTokenKind::Identifier && SameIdent(T.Text, Word);
}

// Faults of the syntax are told at the line of the token that broke it.
class TFormParser : TFormReading {
 public:
  TFormParser(const std::string& ResourceName, const std::string& Text)
      : TFormReading(ResourceName), FLexer(ResourceName, Text) {
    if (Text.compare(0, 4, "TPF0") == 0)
      Fail(1, "this is a binary form definition; only the text form is read");
    Advance();
  }

  TFormObject ParseRoot() {
    if (FToken.Kind == TTokenKind::EndOfText)
      Fail(FToken.Line, "the text is empty: expected 'object'");
    TFormObject Root = ParseObject();
    if (FToken.Kind != TTokenKind::EndOfText) {
      const std::string Label = DescribeFormObject(Root.Name, Root.ClassName);
      if (IsKeyword(FToken, "end"))
        Fail(FToken.Line,
             "'end' without a matching 'object' (" + Label + " ended on an earlier line)");
      Fail(FToken.Line, "unexpected " + Describe(FToken) + " after the end of " + Label);
    }
    return Root;
  }

 private:
  // Overwrites the current token, so whatever is still needed from it must be copied out first.
  void Advance() { FToken = FLexer.Next(); }

  // Words and symbols as written; a token that is a value as values are named.
  static std::string Describe(const TToken& T) {
    switch (T.Kind) {
      case TTokenKind::EndOfText:
        return "end of text";
      case TTokenKind::Identifier:
      case TTokenKind::Symbol:
        return "'" + T.Text + "'";
      case TTokenKind::Integer:
        return DescribeFormValue(TFormValue::TKind::Integer, T.Text);
      case TTokenKind::Float:
        return DescribeFormValue(TFormValue::TKind::Float, T.Text);
      case TTokenKind::String:
        return DescribeFormValue(TFormValue::TKind::String, T.Text);
      case TTokenKind::Binary:
        return DescribeFormValue(TFormValue::TKind::Binary, T.Text);
    }
    return "a token";
  }

  void Enter() {
    if (++FDepth > MaxFormNesting)
      Fail(FToken.Line,
           "nested too deeply (more than " + std::to_string(MaxFormNesting) + " levels)");
  }
  void Leave() { --FDepth; }

  std::string ExpectIdentifier(const std::string& What) {
    if (FToken.Kind != TTokenKind::Identifier) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line, "unexpected end of text: expected " + What);
      Fail(FToken.Line, "expected " + What + ", found " + Describe(FToken));
    }
    std::string Text = FToken.Text;
    Advance();
    return Text;
  }

  // Ident ('.' Ident)*
  std::string ParseQualifiedName(const std::string& What) {
    // The pieces are joined without blanks, so both Font.Name and Font . Name give "Font.Name".
    // The same rule serves property names and identifier values.
    std::string Name = ExpectIdentifier(What);
    while (FToken.Kind == TTokenKind::Symbol && FToken.Symbol == '.') {
      Advance();
      Name += '.';  // appended apart: GCC 12 warns falsely of overlap on "." + string
      Name += ExpectIdentifier("a name after '.'");
    }
    return Name;
  }

  TFormObject ParseObject() {
    Enter();
    TFormObject Obj;
    Obj.Line = FToken.Line;
    if (IsKeyword(FToken, "inherited") || IsKeyword(FToken, "inline"))
      Fail(FToken.Line, "'" + FToken.Text + "' objects are not supported: write 'object'");
    if (!IsKeyword(FToken, "object")) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line, "unexpected end of text: expected 'object'");
      Fail(FToken.Line, "expected 'object', found " + Describe(FToken));
    }
    Advance();
    std::string First = ExpectIdentifier("the object's name and class");
    if (FToken.Kind == TTokenKind::Symbol && FToken.Symbol == ':') {
      Advance();
      Obj.Name = First;
      Obj.ClassName = ExpectIdentifier("the class of object '" + First + "'");
    } else {
      Obj.ClassName = First;
    }
    const std::string Label = DescribeFormObject(Obj.Name, Obj.ClassName);

    while (FToken.Kind == TTokenKind::Identifier && !IsObjectKeyword(FToken) &&
           !IsKeyword(FToken, "end"))
      Obj.Properties.push_back(ParseProperty());
    if (FToken.Kind != TTokenKind::Identifier && FToken.Kind != TTokenKind::EndOfText)
      Fail(FToken.Line, "expected a property name, 'object' or 'end' in " + Label + ", found " +
                            Describe(FToken));
    while (IsObjectKeyword(FToken)) Obj.Children.push_back(ParseObject());
    if (!IsKeyword(FToken, "end")) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line, "unexpected end of text: 'end' missing for " + Label + " begun on line " +
                              std::to_string(Obj.Line));
      Fail(FToken.Line, "expected 'object' or 'end' of " + Label + " (begun on line " +
                            std::to_string(Obj.Line) + "), found " + Describe(FToken) +
                            "; properties come before the objects inside");
    }
    Advance();
    Leave();
    return Obj;
  }

  TFormProperty ParseProperty() {
    TFormProperty P;
    P.Line = FToken.Line;
    P.Name = ParseQualifiedName("a property name");
    if (!(FToken.Kind == TTokenKind::Symbol && FToken.Symbol == '=')) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line, "unexpected end of text: expected '=' after property '" + P.Name + "'");
      Fail(FToken.Line, "expected '=' after property '" + P.Name + "', found " + Describe(FToken));
    }
    Advance();
    P.Value = ParseValue(P.Name);
    return P;
  }

  bool AtSymbol(char C) const { return FToken.Kind == TTokenKind::Symbol && FToken.Symbol == C; }

  TFormValue ParseValue(const std::string& Property) {
    TFormValue V;
    V.Line = FToken.Line;
    switch (FToken.Kind) {
      case TTokenKind::Integer:
        V.Kind = TFormValue::TKind::Integer;
        V.Integer = FToken.Integer;
        V.Text = FToken.Text;
        Advance();
        return V;
      case TTokenKind::Float:
        V.Kind = TFormValue::TKind::Float;
        V.Float = FToken.Float;
        V.Text = FToken.Text;
        Advance();
        return V;
      case TTokenKind::String:
        V.Kind = TFormValue::TKind::String;
        V.Text = FToken.Text;
        Advance();
        while (AtSymbol('+')) {
          Advance();
          if (FToken.Kind != TTokenKind::String)
            Fail(FToken.Line, "expected a string after '+' in property '" + Property + "', found " +
                                  Describe(FToken));
          V.Text += FToken.Text;
          Advance();
        }
        return V;
      case TTokenKind::Binary:
        V.Kind = TFormValue::TKind::Binary;
        V.Text = FToken.Text;
        Advance();
        return V;
      case TTokenKind::Identifier:
        V.Kind = TFormValue::TKind::Identifier;
        V.Text = ParseQualifiedName("a value");
        return V;
      case TTokenKind::EndOfText:
        Fail(FToken.Line,
             "unexpected end of text: expected a value for property '" + Property + "'");
      case TTokenKind::Symbol:
        break;
    }
    if (AtSymbol('[')) return ParseSet(Property, V);
    if (AtSymbol('(')) return ParseList(Property, V);
    if (AtSymbol('<')) return ParseItems(Property, V);
    Fail(FToken.Line,
         "expected a value for property '" + Property + "', found " + Describe(FToken));
  }

  TFormValue ParseSet(const std::string& Property, TFormValue& V) {
    V.Kind = TFormValue::TKind::Set;
    Advance();
    if (AtSymbol(']')) {
      Advance();
      return V;
    }
    for (;;) {
      TFormValue Member;
      Member.Line = FToken.Line;
      if (FToken.Kind == TTokenKind::Identifier) {
        Member.Kind = TFormValue::TKind::Identifier;
        Member.Text = FToken.Text;
      } else if (FToken.Kind == TTokenKind::Integer) {
        Member.Kind = TFormValue::TKind::Integer;
        Member.Integer = FToken.Integer;
        Member.Text = FToken.Text;
      } else if (FToken.Kind == TTokenKind::EndOfText) {
        Fail(FToken.Line, "unexpected end of text in the set of property '" + Property + "'");
      } else {
        Fail(FToken.Line,
             "expected a set member of property '" + Property + "', found " + Describe(FToken));
      }
      V.List.push_back(std::move(Member));
      Advance();
      if (AtSymbol(']')) break;
      if (!AtSymbol(',')) {
        if (FToken.Kind == TTokenKind::EndOfText)
          Fail(FToken.Line, "unexpected end of text in the set of property '" + Property + "'");
        Fail(FToken.Line, "expected ',' or ']' in the set of property '" + Property + "', found " +
                              Describe(FToken));
      }
      Advance();
    }
    Advance();
    return V;
  }

  TFormValue ParseList(const std::string& Property, TFormValue& V) {
    V.Kind = TFormValue::TKind::List;
    Enter();
    Advance();
    while (!AtSymbol(')')) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line,
             "unexpected end of text: the list of property '" + Property + "' has no closing ')'");
      V.List.push_back(ParseValue(Property));
    }
    Advance();
    Leave();
    return V;
  }

  TFormValue ParseItems(const std::string& Property, TFormValue& V) {
    V.Kind = TFormValue::TKind::Items;
    Enter();
    Advance();
    while (IsKeyword(FToken, "item")) {
      TFormItem Item;
      Item.Line = FToken.Line;
      Advance();
      while (FToken.Kind == TTokenKind::Identifier && !IsKeyword(FToken, "end"))
        Item.Properties.push_back(ParseProperty());
      if (!IsKeyword(FToken, "end")) {
        if (FToken.Kind == TTokenKind::EndOfText)
          Fail(FToken.Line, "unexpected end of text: 'end' missing for the item begun on line " +
                                std::to_string(Item.Line));
        Fail(FToken.Line, "expected a property name or 'end' in an item of property '" + Property +
                              "', found " + Describe(FToken));
      }
      Advance();
      V.Items.push_back(std::move(Item));
    }
    if (!AtSymbol('>')) {
      if (FToken.Kind == TTokenKind::EndOfText)
        Fail(FToken.Line, "unexpected end of text: the item list of property '" + Property +
                              "' has no closing '>'");
      Fail(FToken.Line,
           "expected 'item' or '>' in property '" + Property + "', found " + Describe(FToken));
    }
    Advance();
    Leave();
    return V;
  }

  TFormLexer FLexer;
  TToken FToken;
  int FDepth = 0;
};

}  // namespace

TFormObject ParseFormDefinition(const std::string& ResourceName, const std::string& Text) {
  TFormParser Parser(ResourceName, Text);
  return Parser.ParseRoot();
}
