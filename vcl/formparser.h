// The text form format, parsed into a tree of objects, properties and values.
// Parsing knows nothing of classes: it only checks the syntax, so that a
// malformed definition fails before any component is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TFormProperty;

// One `item ... end` of an item list.
struct TFormItem {
  int Line = 0;
  std::vector<TFormProperty> Properties;
};

struct TFormValue {
  enum class TKind {
    Integer,     // 12, -11, $FF
    Float,       // 1.5, 2E3
    String,      // 'it''s'#13#10 + 'more'
    Identifier,  // clWhite, True, FormCreate, MainMenu1 (may be dotted)
    Set,         // [fsBold, fsUnderline]; members in List
    List,        // ( 'a' 'b' ); values in List
    Items,       // < item ... end >; in Items
    Binary,      // { 0A1B }; bytes in Text
  };
  TKind Kind = TKind::Integer;
  int Line = 0;
  std::int64_t Integer = 0;
  double Float = 0;
  std::string Text;  // String, Identifier, Binary
  std::vector<TFormValue> List;
  std::vector<TFormItem> Items;
};

struct TFormProperty {
  std::string Name;  // dotted for sub-objects: Font.Name
  int Line = 0;
  TFormValue Value;
};

struct TFormObject {
  std::string Name;  // empty for an unnamed object
  std::string ClassName;
  int Line = 0;
  std::vector<TFormProperty> Properties;
  std::vector<TFormObject> Children;
};

// Objects, lists and item lists may nest this deep; deeper text is refused
// rather than risking the stack.
constexpr int MaxFormNesting = 64;

// Parses one form definition (a single root object and nothing after it).
// Raises EReadError naming ResourceName, the line and the offending token.
TFormObject ParseFormDefinition(const std::string& ResourceName, const std::string& Text);

// The one way a fault leaves the reading of a definition, from the lexer, the
// parser and the loader alike: EReadError with "Error reading form
// <ResourceName>, line <Line>: <Message>".
class TFormReading {
 public:
  explicit TFormReading(const std::string& ResourceName) : FResource(ResourceName) {}
  [[noreturn]] void Fail(int Line, const std::string& Message) const;

 private:
  const std::string& FResource;
};

// How a message names what it found in a value's place: "number 12",
// "string 'abc'", "identifier 'clWhite'", "a set", "a list", "an item list",
// "binary data". Text is the value as written (a string's text for a string).
std::string DescribeFormValue(TFormValue::TKind Kind, const std::string& Text);
inline std::string DescribeFormValue(const TFormValue& V) {
  return DescribeFormValue(V.Kind, V.Text);
}

// How a message names an object of the definition: "object 'Label1'", or
// "an unnamed TMainMenu object".
std::string DescribeFormObject(const std::string& Name, const std::string& ClassName);
