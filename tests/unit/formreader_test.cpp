// The form-definition reader: the text syntax, and loading a definition into
// a form of classes made for these tests.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/desktop.h"
#include "ui/about/Unit2.h"
#include "ui/controls/UnitHiperlacze.h"
#include "ui/main/utavelo.h"
#include "vcl/formparser.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

namespace {

// Feeds form definitions, written as text, to the parser and the reader and checks what comes out:
// parsed values, loaded components, bound events, and errors with their line numbers. The test
// classes describe themselves in static TClassInfo tables, through which the reader finds setters,
// fields and methods. Their BeginLoading and Loaded overrides append to this shared Log, as do the
// event handlers, so that order can be compared; it outlives a test, so those that read it clear
// it first. The last tests load the program's own two forms and compare the stored values.
std::vector<std::string> Log;

// A sub-object whose values are set with dotted names (Pen.Width).
class TTestPen : public TPersistent {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // The lambda runs once, at the first call; later calls return the same object, so a Parent
    // pointer taken from StaticClassInfo stays valid for the whole run.
    static const TClassInfo Info = [] {
      TClassInfo C;
      C.ClassName = "TTestPen";
      C.Parent = &TPersistent::StaticClassInfo();
      C.Properties = {published::Integer("Width", &TTestPen::SetWidth),
                      published::String("Name", &TTestPen::SetName)};
      return C;
    }();
    return Info;
  }
  void SetWidth(int Value) {
    // Thrown before Width is touched, so a refused value leaves the old one. The reader has to
    // turn this exception into an EReadError that names the property and line; the case "value the
    // component refuses" checks it.
    if (Value < 0) throw std::invalid_argument("a pen cannot be narrower than nothing");
    Width = Value;
  }
  void SetName(const std::string& Value) { Name = Value; }
  int Width = 0;
  std::string Name;
};

// The order must match the names given to published::Enum for Shape, which carry no numbers of
// their own: the third name, tsTriangle, stands for the third enumerator. The same holds for
// TTestOption and the names of Options.
enum TTestShape { tsCircle, tsSquare, tsTriangle };
enum TTestOption { toFirst, toSecond, toThird };
using TTestOptions = TSet<TTestOption>;

// Turns a symbolic value of Level into its number, so lvHigh loads as 90. False makes the reader
// report an unknown identifier, and Value is then left alone. Plain numbers are accepted for Level
// as well, as -7 in GoodDefinition shows.
bool IdentToLevel(const std::string& Ident, std::int64_t& Value) {
  if (Ident == "lvLow")
    Value = 10;
  else if (Ident == "lvHigh")
    Value = 90;
  else
    return false;
  return true;
}

// A control of the program's own, registered nowhere: the reader finds it
// through the declared class of the form's fields, as it finds the link label.
class TTestGauge : public TLabel {
 public:
  explicit TTestGauge(TComponent* AOwner) : TLabel(AOwner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo Info = [] {
      TClassInfo C;
      C.ClassName = "TTestGauge";
      C.Parent = &TLabel::StaticClassInfo();
      // The range belongs to the property's record, since SetCount checks nothing itself. Both
      // ends are allowed: GoodDefinition loads 1000 and 0, while the bad cases try 1001 and -1.
      TPropInfo Count = published::Integer("Count", &TTestGauge::SetCount);
      Count.MinValue = 0;
      Count.MaxValue = 1000;
      C.Properties = {
          Count,
          published::Integer("Level", &TTestGauge::SetLevel, IdentToLevel),
          published::String("Text", &TTestGauge::SetText),
          published::Boolean("Active", &TTestGauge::SetActive),
          published::Enum("Shape", &TTestGauge::SetShape, {"tsCircle", "tsSquare", "tsTriangle"}),
          published::Set("Options", &TTestGauge::SetOptions, {"toFirst", "toSecond", "toThird"}),
          published::Object("Pen", &TTestGauge::Pen),
          published::MouseEvent("OnPress", &TTestGauge::SetOnPress),
          published::NotifyEvent("OnPoke", &TTestGauge::SetOnPoke),
          published::Reference("Buddy", &TTestGauge::SetBuddy),
      };
      // Lets the reader construct a gauge when a definition names the class. TTestForm sets no
      // Create, because the tests construct the form themselves and pass it in.
      C.Create = published::Factory<TTestGauge>();
      return C;
    }();
    return Info;
  }
  void SetCount(int Value) { Count = Value; }
  void SetLevel(int Value) { Level = Value; }
  void SetText(const std::string& Value) { Text = Value; }
  void SetActive(bool Value) { Active = Value; }
  void SetShape(TTestShape Value) { Shape = Value; }
  void SetOptions(TTestOptions Value) { Options = Value; }
  // Published as an object with a getter and no setter: the reader goes through it to reach
  // Pen.Width, and a value given to Pen itself is refused.
  TTestPen* Pen() const { return FPen.get(); }
  void SetOnPress(TMouseEvent Value) { OnPress = std::move(Value); }
  void SetOnPoke(TNotifyEvent Value) { OnPoke = std::move(Value); }
  // Cannot be called as soon as the line is read: Gauge1 names Gauge2, which comes later in the
  // text, so the reader has to keep references until the objects exist.
  void SetBuddy(TTestGauge* Value) { Buddy = Value; }

  // Logs the name, so the expected entries also require that a component is named before its
  // loading begins.
  void BeginLoading() override {
    TLabel::BeginLoading();
    Log.push_back("BeginLoading " + Name());
  }
  // Adds the buddy's name when there is one, which makes a reference still unresolved at this
  // moment visible in Log.
  void Loaded() override {
    TLabel::Loaded();
    Log.push_back("Loaded " + Name() + (Buddy != nullptr ? " buddy " + Buddy->Name() : ""));
  }

  // Starts outside the allowed 0..1000, so that a loaded 0, as in Gauge2, differs from a value
  // never set.
  int Count = -1;
  int Level = 0;
  std::string Text;
  bool Active = false;
  TTestShape Shape = tsCircle;
  // Starts with a member in it, so that "Options = []" has something to clear; a reader that
  // skipped empty sets would leave toSecond behind and fail the test.
  TTestOptions Options{toSecond};
  TMouseEvent OnPress;
  TNotifyEvent OnPoke;
  TTestGauge* Buddy = nullptr;

 private:
  // Owned by the gauge and made with it, so Pen() is not null while values are being loaded;
  // callers of Pen() get a borrowed pointer.
  std::unique_ptr<TTestPen> FPen = std::make_unique<TTestPen>();
};

// The form the definitions are loaded into. An object in the text whose name matches a published
// field is stored in that member, and its class must suit the member's type: MainMenu1 declared as
// a TTestGauge is an error.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo Info = [] {
      TClassInfo C;
      C.ClassName = "TTestForm";
      C.Parent = &TForm::StaticClassInfo();
      C.Properties = {published::String("Title", &TTestForm::SetTitle),
                      published::Reference("MainMenu", &TTestForm::SetMainMenu),
                      published::NotifyEvent("OnStart", &TTestForm::SetOnStart)};
      C.Fields = {published::Field("Gauge1", &TTestForm::Gauge1),
                  published::Field("Gauge2", &TTestForm::Gauge2),
                  published::Field("Label1", &TTestForm::Label1),
                  published::Field("MainMenu1", &TTestForm::MainMenu1),
                  published::Field("File1", &TTestForm::File1),
                  published::Field("Open1", &TTestForm::Open1)};
      // Filled in by hand, since the handler takes fewer arguments than a mouse event carries.
      // Kind is what lets the reader refuse FormStart for OnPress, as that is a notify method.
      TMethodInfo Press;
      Press.Name = "GaugePress";
      Press.Kind = TMethodKind::Mouse;
      // Called with the form being loaded, and returns a handler bound to it. The cast requires
      // that Root really is a TTestForm, and the handler keeps a bare pointer, so it must not be
      // called after the form is freed.
      Press.MakeMouse = [](TObject* Root) -> TMouseEvent {
        auto* Form = static_cast<TTestForm*>(Root);
        return [Form](TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
          Form->GaugePress(Sender, X, Y);
        };
      };
      C.Methods = {published::NotifyMethod("FormStart", &TTestForm::FormStart), Press};
      return C;
    }();
    return Info;
  }

  void SetTitle(const std::string& Value) { Title = Value; }
  void SetMainMenu(TMainMenu* Value) { MainMenuRef = Value; }
  void SetOnStart(TNotifyEvent Value) { OnStart = std::move(Value); }
  // Sender is the component whose event fired, not the form that has the method, so one handler
  // serves the form, a gauge and a menu item and the log tells them apart. The cast requires a
  // TComponent.
  void FormStart(TObject* Sender) {
    Log.push_back("FormStart " + static_cast<TComponent*>(Sender)->Name());
  }
  void GaugePress(TObject* Sender, int X, int Y) {
    Log.push_back("GaugePress " + static_cast<TComponent*>(Sender)->Name() + " " +
                  std::to_string(X) + "," + std::to_string(Y));
  }
  // The form and the gauges log their loading; the menu and its items are plain library classes
  // and leave no entries, which is why the expected logs do not mention them.
  void BeginLoading() override {
    TForm::BeginLoading();
    Log.push_back("BeginLoading " + Name());
  }
  void Loaded() override {
    TForm::Loaded();
    Log.push_back("Loaded " + Name());
  }

  // Filled by the reader and not owned through these pointers: the components have the form as
  // their owner.
  TTestGauge* Gauge1 = nullptr;
  TTestGauge* Gauge2 = nullptr;
  TLabel* Label1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* File1 = nullptr;
  TMenuItem* Open1 = nullptr;
  std::string Title;
  TMainMenu* MainMenuRef = nullptr;
  TNotifyEvent OnStart;
};

// Releases the form through Free, the way the library's components are disposed of, rather than by
// a plain delete. Being a deleter, it also runs when an ASSERT leaves a test early or the reader
// throws.
struct FormDeleter {
  void operator()(TTestForm* Form) const { Form->Free(); }
};
using TestFormPtr = std::unique_ptr<TTestForm, FormDeleter>;

// The owner is null, so the returned pointer alone is responsible for freeing the form.
TestFormPtr NewForm() { return TestFormPtr(new TTestForm(nullptr)); }

// Each kind of property occurs at least once. The odd spellings are deliberate: "active" and
// "TSTRIANGLE" must match without regard to case, and Gauge1 and Gauge2 refer to each other, so
// one of the two references points forward. Left and Top of the menu and of Open1 are designer
// positions, accepted although these components show no such place; Width in the same spot is an
// error, as a bad case checks.
const char* const GoodDefinition = R"(object TestForm: TTestForm
  Title = 'Tes''t'#13#10 +
    'second '#$263A
  MainMenu = MainMenu1
  OnStart = FormStart
  object Gauge1: TTestGauge
    Count = 1000
    Level = lvHigh
    Text = 'one'
    active = true
    Shape = TSTRIANGLE
    Options = [toFirst, toThird]
    Pen.Width = $1F
    Pen.Name = 'thin'
    OnPress = GaugePress
    OnPoke = FormStart
    Buddy = Gauge2
  end
  object Gauge2: TTestGauge
    Count = 0
    Level = -7
    Options = []
    Buddy = Gauge1
  end
  object MainMenu1: TMainMenu
    Left = 8
    Top = 16
    object File1: TMenuItem
      Caption = 'File'
      object Open1: TMenuItem
        Left = 1
        Caption = 'Open'
        OnClick = FormStart
      end
    end
  end
end
)";

class FormReader : public StartedDesktop {};

TEST_F(FormReader, LoadsEveryValueOfAGoodDefinition) {
  Log.clear();
  TestFormPtr Form = NewForm();
  ReadFormDefinition(Form.get(), "TTestForm", GoodDefinition);

  EXPECT_EQ(Form->Name(), "TestForm");
  // The doubled quote gives one quote, #13#10 gives a carriage return and a line feed, "+" joins
  // the next line, and #$263A becomes the three UTF-8 bytes E2 98 BA.
  EXPECT_EQ(Form->Title, "Tes't\r\nsecond \xE2\x98\xBA");
  EXPECT_EQ(Form->MainMenuRef, Form->MainMenu1);
  ASSERT_NE(Form->Gauge1, nullptr);
  ASSERT_NE(Form->Gauge2, nullptr);
  ASSERT_NE(Form->MainMenu1, nullptr);
  ASSERT_NE(Form->File1, nullptr);
  ASSERT_NE(Form->Open1, nullptr);
  EXPECT_EQ(Form->Label1, nullptr);
  // Two gauges, the menu and its two items: a nested item still has the form as its owner, while
  // its place in the menu is checked separately below.
  EXPECT_EQ(Form->ComponentCount(), 5);
  for (int I = 0; I < Form->ComponentCount(); ++I)
    EXPECT_EQ(Form->Components(I)->Owner(), Form.get());

  TTestGauge& G1 = *Form->Gauge1;
  EXPECT_EQ(G1.Name(), "Gauge1");
  EXPECT_EQ(G1.Parent(), Form.get());
  EXPECT_EQ(G1.Count, 1000);
  EXPECT_EQ(G1.Level, 90);
  EXPECT_EQ(G1.Text, "one");
  EXPECT_TRUE(G1.Active);
  EXPECT_EQ(G1.Shape, tsTriangle);
  EXPECT_EQ(G1.Options, (TTestOptions{toFirst, toThird}));
  // Written as $1F, which is 1 * 16 + 15 = 31.
  EXPECT_EQ(G1.Pen()->Width, 31);
  EXPECT_EQ(G1.Pen()->Name, "thin");
  EXPECT_EQ(G1.Buddy, Form->Gauge2);

  TTestGauge& G2 = *Form->Gauge2;
  EXPECT_EQ(G2.Count, 0);
  EXPECT_EQ(G2.Level, -7);
  EXPECT_TRUE(G2.Options.Empty());
  EXPECT_EQ(G2.Buddy, Form->Gauge1);
  // Gauge2 mentions neither Active nor OnPress, so both must keep their defaults; nothing may leak
  // over from Gauge1, read just before.
  EXPECT_FALSE(G2.Active);
  EXPECT_FALSE(G2.OnPress);

  ASSERT_EQ(Form->MainMenu1->Items()->Count(), 1);
  // The nesting in the text has become the menu's tree: File1 at the top and Open1 below it.
  EXPECT_EQ(Form->MainMenu1->Items()->Items(0), Form->File1);
  EXPECT_EQ(Form->File1->Caption(), "File");
  ASSERT_EQ(Form->File1->Count(), 1);
  EXPECT_EQ(Form->File1->Items(0), Form->Open1);
  EXPECT_EQ(Form->Open1->Caption(), "Open");

  // Events call the form's methods with the component as sender.
  Log.clear();
  // Each handler is checked before it is called, so an event that was not bound fails here and not
  // inside the call.
  ASSERT_TRUE(G1.OnPress);
  G1.OnPress(&G1, mbRight, {}, 3, 4);
  ASSERT_TRUE(G1.OnPoke);
  G1.OnPoke(&G1);
  ASSERT_TRUE(Form->OnStart);
  Form->OnStart(Form.get());
  // Goes through the item's own Click, which shows that OnClick was bound to FormStart and passes
  // the item as sender.
  Form->Open1->Click();
  EXPECT_EQ(Log, (std::vector<std::string>{"GaugePress Gauge1 3,4", "FormStart Gauge1",
                                           "FormStart TestForm", "FormStart Open1"}));
}

TEST_F(FormReader, LoadingBeginsBeforeValuesAndEndsInReadingOrderWithTheRootLast) {
  Log.clear();
  TestFormPtr Form = NewForm();
  ReadFormDefinition(Form.get(), "TTestForm", GoodDefinition);
  // Each component is loading while its values are set; every reference is
  // resolved before the first Loaded.
  EXPECT_EQ(Log, (std::vector<std::string>{"BeginLoading TestForm", "BeginLoading Gauge1",
                                           "BeginLoading Gauge2", "Loaded Gauge1 buddy Gauge2",
                                           "Loaded Gauge2 buddy Gauge1", "Loaded TestForm"}));
  // The menu and its items write no log, so their flags are asked directly: loading has to end for
  // library classes as well.
  EXPECT_FALSE(Form->Loading());
  EXPECT_FALSE(Form->MainMenu1->Loading());
  EXPECT_FALSE(Form->Open1->Loading());
}

// One faulty definition. Line counts from 1 and is where the error is reported, which can be after
// the line at fault: an unclosed set is noticed at the "end" on the next line.
struct TBadCase {
  const char* What;
  std::string Text;
  int Line;
  std::vector<std::string> Expected;  // each part must appear in the message
};
// Found by googletest through the argument's namespace, so it has to stay beside TBadCase; without
// it a failing case would be printed as raw bytes.
void PrintTo(const TBadCase& C, std::ostream* Os) { *Os << C.What; }

std::string InGauge(const std::string& Lines) {
  return "object TestForm: TTestForm\n"
         "  object Gauge1: TTestGauge\n" +
         Lines +
         "  end\n"
         "  object MainMenu1: TMainMenu\n"
         "  end\n"
         "end\n";
}

std::string NestedObjects(int Depth) {
  std::string Text = "object TestForm: TTestForm\n";
  for (int I = 0; I < Depth; ++I) Text += "object Gauge1: TTestGauge\n";
  for (int I = 0; I <= Depth; ++I) Text += "end\n";
  return Text;
}

const std::vector<TBadCase>& BadCases() {
  // Built at the first call, so the table is ready whenever test registration asks for it,
  // whatever the order in which static objects are constructed.
  static const std::vector<TBadCase> Cases = {
      {"unknown property",
       InGauge("    Foo = 1\n"),
       3,
       {"property 'Foo' does not exist in TTestGauge 'Gauge1'"}},
      {"unknown property of a sub-object",
       InGauge("    Pen.Colour = 1\n"),
       3,
       {"property 'Pen.Colour' does not exist in TTestGauge 'Gauge1'", "TTestPen"}},
      {"dotted name through a plain value",
       InGauge("    Count.Low = 1\n"),
       3,
       {"property 'Count.Low' does not exist", "'Count' is not an object"}},
      {"string for a number",
       InGauge("    Count = 'ten'\n"),
       3,
       {"bad value for property 'Count' of TTestGauge 'Gauge1'", "expected a number"}},
      {"number out of range",
       InGauge("    Count = 1001\n"),
       3,
       {"property 'Count'", "1001 is out of range 0..1000"}},
      {"negative number out of range",
       InGauge("    Count = -1\n"),
       3,
       {"property 'Count'", "-1 is out of range"}},
      {"unknown identifier",
       InGauge("    Level = lvMedium\n"),
       3,
       {"property 'Level'", "unknown identifier 'lvMedium'"}},
      {"fraction for an integer",
       InGauge("    Level = 1.5\n"),
       3,
       {"property 'Level'", "number 1.5"}},
      {"unknown enumeration value",
       InGauge("    Shape = tsHexagon\n"),
       3,
       {"property 'Shape'", "'tsHexagon' is not one of tsCircle, tsSquare, tsTriangle"}},
      {"number for a Boolean",
       InGauge("    Active = 1\n"),
       3,
       {"property 'Active'", "expected True or False"}},
      {"unknown set member",
       InGauge("    Options = [toFirst, toFourth]\n"),
       3,
       {"property 'Options'", "'toFourth' is not one of toFirst, toSecond, toThird"}},
      {"identifier for a set",
       InGauge("    Options = toFirst\n"),
       3,
       {"property 'Options'", "expected a set"}},
      {"identifier for a string",
       InGauge("    Text = one\n"),
       3,
       {"property 'Text'", "expected a string in quotes, found identifier 'one'"}},
      {"list for a string",
       InGauge("    Text = (\n      'a'\n      'b')\n"),
       3,
       {"property 'Text'", "found a list"}},
      {"item list for a string",
       InGauge("    Text = <\n      item\n        X = 1\n      end>\n"),
       3,
       {"property 'Text'", "found an item list"}},
      {"binary data for a string",
       InGauge("    Text = {\n      0A0B}\n"),
       3,
       {"property 'Text'", "found binary data"}},
      {"value for a sub-object",
       InGauge("    Pen = 3\n"),
       3,
       {"property 'Pen'", "it is an object", "'Pen.Width'"}},
      {"value the component refuses",
       InGauge("    Pen.Width = -1\n"),
       3,
       {"setting property 'Pen.Width' of TTestGauge 'Gauge1' failed",
        "cannot be narrower than nothing"}},
      {"designer position that is not a number",
       "object TestForm: TTestForm\n  object MainMenu1: TMainMenu\n    Left = 'x'\n  end\nend\n",
       3,
       {"bad value for property 'Left' of TMainMenu 'MainMenu1'", "expected a number"}},
      {"size of a component that has none",
       "object TestForm: TTestForm\n  object MainMenu1: TMainMenu\n    Width = 8\n  end\nend\n",
       3,
       {"property 'Width' does not exist in TMainMenu 'MainMenu1'"}},
      {"unknown method",
       InGauge("    OnPoke = FormStop\n"),
       3,
       {"unknown method 'FormStop' for property 'OnPoke'", "TTestForm"}},
      {"method of the wrong kind",
       InGauge("    OnPress = FormStart\n"),
       3,
       {"bad value for property 'OnPress'", "'FormStart'", "mouse event"}},
      {"unknown reference",
       InGauge("    Text = 'a'\n    Buddy = Gauge9\n"),
       4,
       {"unknown reference", "property 'Buddy'", "'Gauge9'"}},
      {"reference to a component of the wrong class",
       InGauge("    Buddy = MainMenu1\n"),
       3,
       {"property 'Buddy'", "needs a TTestGauge", "'MainMenu1' is a TMainMenu"}},
      {"reference to another form's component",
       InGauge("    Buddy = Form2.Gauge1\n"),
       3,
       {"unknown reference", "'Form2.Gauge1'"}},
      {"unknown class",
       "object TestForm: TTestForm\n  Title = 'x'\n  object Button1: TButton\n  end\nend\n",
       3,
       {"unknown class 'TButton' of object 'Button1'"}},
      {"wrong class for the field",
       "object TestForm: TTestForm\n  object MainMenu1: TTestGauge\n  end\nend\n",
       2,
       {"field 'MainMenu1' of TTestForm is a TMainMenu", "class TTestGauge"}},
      {"duplicate component name",
       "object TestForm: TTestForm\n  object Label2: TLabel\n  end\n  object label2: TLabel\n  "
       "end\nend\n",
       4,
       {"duplicate component name 'label2'"}},
      {"component named like the form",
       "object TestForm: TTestForm\n  object TestForm: TLabel\n  end\nend\n",
       2,
       {"duplicate component name 'TestForm'"}},
      {"definition of another form",
       "object Form1: TForm1\nend\n",
       1,
       {"'TForm1'", "the form is a TTestForm"}},
      {"menu item outside a menu",
       "object TestForm: TTestForm\n  object File1: TMenuItem\n  end\nend\n",
       2,
       {"TMenuItem 'File1' must be inside a TMainMenu or a TMenuItem"}},
      {"control inside a menu",
       "object TestForm: TTestForm\n  object MainMenu1: TMainMenu\n    object Label1: TLabel\n"
       "    end\n  end\nend\n",
       3,
       {"TLabel 'Label1' cannot be inside TMainMenu 'MainMenu1'"}},
      {"control inside a control that holds none",
       InGauge("    object Gauge2: TTestGauge\n    end\n"),
       3,
       {"TTestGauge 'Gauge2' cannot be inside TTestGauge 'Gauge1'"}},
      {"missing end",
       "object TestForm: TTestForm\n  object Gauge1: TTestGauge\n    Count = 1\nend\n",
       5,
       {"unexpected end of text", "'end' missing for object 'TestForm' begun on line 1"}},
      {"missing end of an unnamed object",
       "object TestForm: TTestForm\n  object TMainMenu\n",
       3,
       {"'end' missing for an unnamed TMainMenu object begun on line 2"}},
      {"string where a property name belongs",
       "object TestForm: TTestForm\n  'Title' = 'x'\nend\n",
       2,
       {"in object 'TestForm', found a string 'Title'"}},
      {"end without object",
       "object TestForm: TTestForm\nend\nend\n",
       3,
       {"'end' without a matching 'object'"}},
      {"property after the objects inside",
       "object TestForm: TTestForm\n  object Gauge1: TTestGauge\n  end\n  Title = 'x'\nend\n",
       4,
       {"found 'Title'", "properties come before the objects inside"}},
      {"text after the form",
       "object TestForm: TTestForm\nend\nobject X: TLabel\nend\n",
       3,
       {"after the end of object 'TestForm'"}},
      {"unterminated string", InGauge("    Text = 'abc\n"), 3, {"unterminated string"}},
      {"unterminated string at the end of the text",
       "object TestForm: TTestForm\n  Title = 'abc",
       2,
       {"unterminated string"}},
      {"missing value",
       InGauge("    Text = ]\n"),
       3,
       {"expected a value for property 'Text', found ']'"}},
      {"missing value at the end of the text",
       "object TestForm: TTestForm\n  Title =\n",
       3,
       {"unexpected end of text: expected a value for property 'Title'"}},
      {"missing equals sign",
       InGauge("    Text 'a'\n"),
       3,
       {"expected '=' after property 'Text', found a string"}},
      {"string joined to a number",
       InGauge("    Text = 'a' +\n      5\n"),
       4,
       {"expected a string after '+'"}},
      {"stray character", InGauge("    Count = 5;\n"), 3, {"unexpected character ';'"}},
      {"number too large",
       InGauge("    Count = 99999999999999999999\n"),
       3,
       {"number 99999999999999999999 is out of range"}},
      {"number run into a name",
       InGauge("    Count = 5px\n"),
       3,
       {"unexpected character 'p' after number 5"}},
      {"character code beyond Unicode",
       InGauge("    Text = #1114112\n"),
       3,
       {"character code too large"}},
      {"unclosed set", InGauge("    Options = [toFirst\n"), 4, {"expected ',' or ']'"}},
      {"unclosed binary data",
       "object TestForm: TTestForm\n  Data = {\n    0A0B\n",
       2,
       {"binary data begun here has no closing '}'"}},
      {"odd binary data", InGauge("    Text = {0A0}\n"), 3, {"odd number of hexadecimal digits"}},
      {"empty text", "  \n\n", 3, {"the text is empty"}},
      {"binary form definition",
       std::string("TPF0\x07TTestForm", 14),
       1,
       {"binary form definition"}},
      {"inherited object",
       "inherited TestForm: TTestForm\nend\n",
       1,
       {"'inherited' objects are not supported"}},
      {"objects nested too deeply", NestedObjects(70), 65, {"nested too deeply"}},
  };
  return Cases;
}

// Combines the fixture with WithParamInterface because StartedDesktop is already a testing::Test;
// TestWithParam would bring in a second one.
class FormReaderFaults : public StartedDesktop, public testing::WithParamInterface<TBadCase> {};

TEST_P(FormReaderFaults, RaisesAClearErrorNamingTheLine) {
  const TBadCase& Case = GetParam();
  // Needed for the check at the end, which would otherwise trip over "Loaded" entries left by an
  // earlier test in the same process.
  Log.clear();
  TestFormPtr Form = NewForm();
  // EReadError is the one type caught, so a setter's own exception that got out unwrapped would
  // fail the test.
  try {
    ReadFormDefinition(Form.get(), "TTestForm", Case.Text);
    // Reached when the reader accepts the bad text; FAIL also returns from the test.
    FAIL() << "no error for " << Case.What;
  } catch (const EReadError& E) {
    std::string Message = E.what();
    std::string Head = "Error reading form TTestForm, line " + std::to_string(Case.Line) + ": ";
    EXPECT_EQ(Message.substr(0, Head.size()), Head) << Case.What << "\n" << Message;
    for (const std::string& Part : Case.Expected)
      EXPECT_NE(Message.find(Part), std::string::npos) << Case.What << ": '" << Part << "' not in\n"
                                                       << Message;
  }
  // A definition that fails is never finished.
  for (const std::string& Entry : Log) EXPECT_NE(Entry.rfind("Loaded", 0), 0u) << Entry;
}

// Makes a test name from What, since googletest takes no spaces or punctuation there: "string for
// a number" becomes StringForANumber. Names must be unique within the suite, so two descriptions
// may not differ in punctuation alone.
std::string CaseName(const testing::TestParamInfo<TBadCase>& Info) {
  std::string Name;
  bool Upper = true;
  for (char C : std::string(Info.param.What)) {
    // The cast is needed because isalnum and toupper are undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(C))) {
      Name += Upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(C))) : C;
      Upper = false;
    } else {
      // Drops the character and capitalises the next letter, so a run of several separators counts
      // as one.
      Upper = true;
    }
  }
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Malformed, FormReaderFaults, testing::ValuesIn(BadCases()), CaseName);

TEST_F(FormReader, NestingUpToTheLimitIsRead) {
  // 63 objects inside the form: the form plus 63 is the deepest accepted.
  std::string Text = "object TestForm: TTestForm\n";
  // Stops one short of MaxFormNesting because the form itself is a level; the loop below then
  // closes them all, the form included.
  for (int I = 0; I < MaxFormNesting - 1; ++I)
    Text += "object X" + std::to_string(I) + ": TLabel\n";
  for (int I = 0; I < MaxFormNesting; ++I) Text += "end\n";
  // Parsed and not loaded: the depth rule belongs to the parser, and a label would not be accepted
  // inside a label by the reader.
  EXPECT_NO_THROW(ParseFormDefinition("TTestForm", Text));
}

TEST(FormParser, ReadsEverySyntaxOfTheTextFormat) {
  // Windows line ends and a byte-order mark, as a design tool may save them.
  std::string Text =
      "\xEF\xBB\xBFobject Form1: TForm1\r\n"
      "  Int = -11\r\n"
      "  Hex = $FF\r\n"
      "  Float = -1.5E2\r\n"
      "  Str = 'It''s'#9'a'#$41 + \r\n"
      "    ''\r\n"
      "  Ident = clWhite\r\n"
      "  Font.Style = [fsBold, fsUnderline]\r\n"
      "  Empty = []\r\n"
      "  Lines.Strings = (\r\n"
      "    'one'\r\n"
      "    'two' + 'three'\r\n"
      "    4)\r\n"
      "  Columns = <\r\n"
      "    item\r\n"
      "      Width = 64\r\n"
      "    end\r\n"
      "    item\r\n"
      "    end>\r\n"
      "  Data = {\r\n"
      "    00FF7f\r\n"
      "    0a}\r\n"
      "  NoItems = <>\r\n"
      "  object TMainMenu\r\n"
      "  end\r\n"
      "end\r\n";
  // No form or class table takes part, so the class and property names need not exist anywhere;
  // the parser reports what is written.
  TFormObject Root = ParseFormDefinition("TForm1", Text);
  EXPECT_EQ(Root.Name, "Form1");
  EXPECT_EQ(Root.ClassName, "TForm1");
  // Properties are checked by position from here on, in the order of the text, so a line added in
  // the middle moves the indices below it.
  ASSERT_EQ(Root.Properties.size(), 11u);
  auto Prop = [&](std::size_t I) -> const TFormProperty& { return Root.Properties.at(I); };
  using K = TFormValue::TKind;

  EXPECT_EQ(Prop(0).Value.Kind, K::Integer);
  EXPECT_EQ(Prop(0).Value.Integer, -11);
  EXPECT_EQ(Prop(1).Value.Integer, 255);
  EXPECT_EQ(Prop(2).Value.Kind, K::Float);
  EXPECT_DOUBLE_EQ(Prop(2).Value.Float, -150.0);
  EXPECT_EQ(Prop(3).Value.Kind, K::String);
  // 'It''s' gives It's, #9 a tab, then comes the a, and #$41 is 65, the letter A. The empty string
  // after "+" on the next line adds nothing, but must be taken as part of this value.
  EXPECT_EQ(Prop(3).Value.Text, "It's\taA");
  EXPECT_EQ(Prop(4).Line, 7);
  EXPECT_EQ(Prop(4).Value.Kind, K::Identifier);
  EXPECT_EQ(Prop(4).Value.Text, "clWhite");
  EXPECT_EQ(Prop(5).Name, "Font.Style");
  ASSERT_EQ(Prop(5).Value.Kind, K::Set);
  ASSERT_EQ(Prop(5).Value.List.size(), 2u);
  EXPECT_EQ(Prop(5).Value.List[1].Text, "fsUnderline");
  EXPECT_EQ(Prop(6).Value.Kind, K::Set);
  // An empty set is still a Set with no members, distinct from a missing value.
  EXPECT_TRUE(Prop(6).Value.List.empty());
  ASSERT_EQ(Prop(7).Value.Kind, K::List);
  ASSERT_EQ(Prop(7).Value.List.size(), 3u);
  EXPECT_EQ(Prop(7).Value.List[0].Text, "one");
  // "+" joins the two strings into one entry, which leaves three entries in the list and not four;
  // the last one is a number, so a list may mix kinds.
  EXPECT_EQ(Prop(7).Value.List[1].Text, "twothree");
  EXPECT_EQ(Prop(7).Value.List[2].Integer, 4);
  ASSERT_EQ(Prop(8).Value.Kind, K::Items);
  ASSERT_EQ(Prop(8).Value.Items.size(), 2u);
  ASSERT_EQ(Prop(8).Value.Items[0].Properties.size(), 1u);
  EXPECT_EQ(Prop(8).Value.Items[0].Properties[0].Name, "Width");
  EXPECT_EQ(Prop(8).Value.Items[0].Properties[0].Value.Integer, 64);
  // An item without properties still counts as an item.
  EXPECT_TRUE(Prop(8).Value.Items[1].Properties.empty());
  ASSERT_EQ(Prop(9).Value.Kind, K::Binary);
  // Digits of either case, split over two lines, make four bytes. The explicit length is needed
  // because the first byte is zero and would end a C string at once.
  EXPECT_EQ(Prop(9).Value.Text, std::string("\x00\xFF\x7F\x0A", 4));
  EXPECT_EQ(Prop(10).Name, "NoItems");
  EXPECT_EQ(Prop(10).Value.Kind, K::Items);
  EXPECT_TRUE(Prop(10).Value.Items.empty());

  ASSERT_EQ(Root.Children.size(), 1u);
  // An object may be written with its class alone; its name is then empty and what follows
  // "object" is the class.
  EXPECT_EQ(Root.Children[0].Name, "");
  EXPECT_EQ(Root.Children[0].ClassName, "TMainMenu");
  // Counts all that stands before it, the multi-line list, items and binary data included.
  EXPECT_EQ(Root.Children[0].Line, 24);
}

// Every text leaves the reader as UTF-8: a definition in UTF-8 as it is, any
// other read as Latin-1 (a byte is the character of its number, as #nnn is).
TEST(FormParser, TextsComeOutAsUtf8WhateverTheDefinitionsEncoding) {
  // The cut sequence shows that the choice is made for the text as a whole: C3 with no
  // continuation byte is not UTF-8, so it is read as the Latin-1 character 195 and comes out as C3
  // 83. In the same way FC becomes C3 BC and A9 becomes C2 A9.
  struct TCase {
    const char* Name;
    std::string Quoted;  // the bytes between the quotes
    std::string Expected;
  } Cases[] = {
      {"UTF-8", "O programie \xC5\xBC\xC3\xB3\xC5\x82w", "O programie \xC5\xBC\xC3\xB3\xC5\x82w"},
      {"Latin-1", "Gr\xFC\xDF Gott \xA9", "Gr\xC3\xBC\xC3\x9F Gott \xC2\xA9"},
      {"a cut UTF-8 sequence", "caf\xC3", "caf\xC3\x83"},
      {"ASCII", "plain", "plain"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each text is followed by #233, U+00E9, which must come out as C3 A9 in all four cases: a
    // character code is converted by its number and does not depend on how the bytes around it
    // were read.
    TFormObject Root =
        ParseFormDefinition("T", "object A: T\n  Caption = '" + C.Quoted + "'#233\nend\n");
    ASSERT_EQ(Root.Properties.size(), 1u);
    EXPECT_EQ(Root.Properties[0].Value.Text, C.Expected + "\xC3\xA9");
  }
}

TEST(FormParser, NumbersAtTheLimitsOfSixtyFourBits) {
  // The lowest number has a magnitude one above the highest, so 9223372036854775808 is good behind
  // a minus sign and out of range without one. A parser that stored the digits as a signed value
  // before looking at the sign would lose the first of these.
  TFormObject Root = ParseFormDefinition(
      "T", "object A: T\n  Low = -9223372036854775808\n  High = $7FFFFFFFFFFFFFFF\nend\n");
  EXPECT_EQ(Root.Properties.at(0).Value.Integer, INT64_MIN);
  EXPECT_EQ(Root.Properties.at(1).Value.Integer, INT64_MAX);
  EXPECT_THROW(ParseFormDefinition("T", "object A: T\n  High = 9223372036854775808\nend\n"),
               EReadError);
  // The hexadecimal form follows the same limit: with the top bit set it is refused and not
  // wrapped round to a negative number.
  EXPECT_THROW(ParseFormDefinition("T", "object A: T\n  High = $8000000000000000\nend\n"),
               EReadError);
}

// The program's own definitions, loaded as the program loads them.
class ProgramForms : public ProgramTest {};

// Compares a whole font at once. Height is negative, as Windows gives a character height in
// pixels: 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67, stored as -11, and 12 points are
// -16.
void ExpectFont(const TFont& Font, const std::string& Name, int Height, TColor Color,
                TFontStyles Style, int Charset) {
  EXPECT_EQ(Font.Name(), Name);
  EXPECT_EQ(Font.Height(), Height);
  EXPECT_EQ(Font.Color(), Color);
  EXPECT_EQ(Font.Style(), Style);
  EXPECT_EQ(Font.Charset(), Charset);
}

TEST_F(ProgramForms, MainWindowDefinitionLoadsEveryValue) {
  // Creates the form, loads its definition and stores it in the global, which the fixture sets
  // back to null after the test.
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  TForm1& F = *Form1;
  EXPECT_EQ(F.Name(), "Form1");
  EXPECT_EQ(F.Left(), 252);
  EXPECT_EQ(F.Top(), 119);
  EXPECT_EQ(F.Width(), 216);
  EXPECT_EQ(F.Height(), 85);
  EXPECT_EQ(F.BorderStyle(), bsSizeToolWin);
  EXPECT_EQ(F.BorderIcons(), TBorderIcons{biSystemMenu});
  EXPECT_EQ(F.Caption(), "Tavelo");
  EXPECT_EQ(F.Color(), clWhite);
  ExpectFont(*F.Font(), "MS Sans Serif", -11, clWindowText, {}, DEFAULT_CHARSET);
  EXPECT_EQ(F.FormStyle(), fsStayOnTop);
  EXPECT_TRUE(F.OldCreateOrder());
  EXPECT_EQ(F.PixelsPerInch(), 96);
  EXPECT_EQ(F.TextHeight(), 13);
  EXPECT_FALSE(F.Visible());
  // OnCreate ran FormCreate inside the construction; OnDestroy is bound.
  EXPECT_NE(HookHandle, nullptr);
  EXPECT_NE(ScreenCanvas, nullptr);
  EXPECT_TRUE(F.OnCreate);
  EXPECT_TRUE(F.OnDestroy);

  ASSERT_NE(F.LTavelo, nullptr);
  TLabel& L = *F.LTavelo;
  EXPECT_EQ(L.Name(), "LTavelo");
  EXPECT_EQ(L.Parent(), &F);
  EXPECT_EQ(L.Align(), alClient);
  // Aligned to the client area, which the stored 208 x 31 filled at design time.
  EXPECT_EQ(L.BoundsRect(), F.ClientRect());
  EXPECT_EQ(L.Alignment(), taCenter);
  EXPECT_FALSE(L.AutoSize());
  EXPECT_EQ(L.Caption(), "??????????");
  ExpectFont(*L.Font(), "Courier New", -27, clWindowText, {fsBold}, EASTEUROPE_CHARSET);
  EXPECT_FALSE(L.ParentFont());

  ASSERT_NE(F.MainMenu1, nullptr);
  EXPECT_EQ(F.Menu(), F.MainMenu1);
  ASSERT_NE(F.About1, nullptr);
  ASSERT_EQ(F.MainMenu1->Items()->Count(), 1);
  EXPECT_EQ(F.MainMenu1->Items()->Items(0), F.About1);
  EXPECT_EQ(F.About1->Caption(), "About");
  EXPECT_EQ(F.About1->Count(), 0);
  EXPECT_TRUE(F.About1->OnClick);
  // The label, the menu and its one item.
  EXPECT_EQ(F.ComponentCount(), 3);
}

TEST_F(ProgramForms, AboutWindowDefinitionLoadsEveryValue) {
  Application->CreateForm(Form1);
  Application->CreateForm(FormaOProgramie);
  ASSERT_NE(FormaOProgramie, nullptr);
  TFormaOProgramie& F = *FormaOProgramie;
  EXPECT_EQ(F.Name(), "FormaOProgramie");
  EXPECT_EQ(F.Left(), 316);
  EXPECT_EQ(F.Top(), 161);
  // Checked by the client area, where the main window is checked by its outer size, so these
  // numbers do not depend on the frame's width.
  EXPECT_EQ(F.ClientWidth(), 317);
  EXPECT_EQ(F.ClientHeight(), 218);
  EXPECT_EQ(F.BorderStyle(), bsSingle);
  EXPECT_EQ(F.BorderIcons(), (TBorderIcons{biSystemMenu, biMinimize, biMaximize}));
  EXPECT_EQ(F.Caption(), "About");
  EXPECT_EQ(F.Color(), clWhite);
  ExpectFont(*F.Font(), "MS Sans Serif", -11, clWindowText, {}, DEFAULT_CHARSET);
  EXPECT_EQ(F.FormStyle(), fsNormal);
  EXPECT_EQ(F.Menu(), nullptr);
  EXPECT_FALSE(F.OldCreateOrder());
  EXPECT_EQ(F.PixelsPerInch(), 96);
  EXPECT_EQ(F.TextHeight(), 13);
  EXPECT_FALSE(F.Visible());
  EXPECT_EQ(F.ComponentCount(), 4);

  // No width or height here: these labels size themselves to their text, so their extent follows
  // from the font and not from a stored number. The last label's width is checked on its own
  // below.
  struct TExpectedLabel {
    TLabel* Label;
    const char* Name;
    int Left, Top;
  };
  for (const TExpectedLabel& E :
       {TExpectedLabel{F.Label1, "Label1", 78, 29}, TExpectedLabel{F.Label3, "Label3", 68, 66},
        TExpectedLabel{F.Hiperlacze1, "Hiperlacze1", 82, 103},
        TExpectedLabel{F.Label4, "Label4", 34, 141}}) {
    // Stops before the null pointer is used. The label's name goes with each message because the
    // labels share these lines, and the line number alone would not tell which one failed.
    ASSERT_NE(E.Label, nullptr) << E.Name;
    EXPECT_EQ(E.Label->Name(), E.Name);
    EXPECT_EQ(E.Label->Parent(), &F) << E.Name;
    EXPECT_EQ(E.Label->Left(), E.Left) << E.Name;
    EXPECT_EQ(E.Label->Top(), E.Top) << E.Name;
    EXPECT_TRUE(E.Label->AutoSize()) << E.Name;
    EXPECT_FALSE(E.Label->ParentFont()) << E.Name;
  }

  EXPECT_EQ(F.Label1->Caption(), "Tavelo ver. 0.10");
  ExpectFont(*F.Label1->Font(), "Courier New", -16, clWindowText, {fsBold}, EASTEUROPE_CHARSET);
  EXPECT_EQ(F.Label3->Caption(), "");
  ExpectFont(*F.Label3->Font(), "Courier New", -16, clWindowText, {fsBold}, EASTEUROPE_CHARSET);

  THiperlacze& H = *F.Hiperlacze1;
  // The class published by the program itself, so the reader has not fallen back to a plain
  // TLabel, from which the properties below would be missing.
  EXPECT_EQ(H.ClassName(), "THiperlacze");
  EXPECT_EQ(H.Cursor(), crHandPoint);
  EXPECT_EQ(H.Caption(), THiperlacze::DefaultHREF);
  EXPECT_EQ(H.HREF(), THiperlacze::DefaultHREF);
  ExpectFont(*H.Font(), "MS Sans Serif", -16, clBlue, {fsUnderline}, DEFAULT_CHARSET);
  EXPECT_TRUE(H.Transparent());
  EXPECT_EQ(H.ColorActive(), clBlue);
  EXPECT_EQ(H.ColorNotActive(), clBlack);
  EXPECT_TRUE(H.Underline());
  // The constructor's press handler is kept: the definition stores none.
  EXPECT_TRUE(H.OnMouseDown);

  TLabel& Ack = *F.Label4;
  EXPECT_EQ(Ack.Caption(),
            "Tavelo uses the GNU Standard C++ Library, written by the Free Software Foundation.");
  ExpectFont(*Ack.Font(), "Courier New", -13, clWindowText, {}, EASTEUROPE_CHARSET);
  EXPECT_TRUE(Ack.WordWrap());
  // Wrapped at the stored width, the sentence fills three lines, and the
  // label's height fits them (the simulated face at height -13 has the
  // 8-pixel advance of the real one; tests/x11/about_label_test.cpp checks
  // the real font).
  EXPECT_EQ(Ack.Width(), 248);
  // At 8 pixels a character, 248 pixels hold 31. The first line has 28 characters and would need
  // 32 with " C++"; the second has 27 and would also need 32 with " Free", so both break where
  // expected.
  EXPECT_EQ(Ack.TextLines(), (std::vector<std::string>{"Tavelo uses the GNU Standard",
                                                       "C++ Library, written by the",
                                                       "Free Software Foundation."}));
  // Exactly three line heights, measured from the label's own font, so no margin is added and the
  // check follows the font's metrics.
  EXPECT_EQ(Ack.Height(), 3 * backend::FontMetrics(backend::SpecOf(*Ack.Font())).LineHeight);
}

}  // namespace
