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

// "Error reading form <ResourceName>, line <Line>: <Message>".
std::string FormErrorMessage(const std::string& ResourceName, int Line, const std::string& Message);
