// libFuzzer target: any text given to the form reader either loads or raises
// EReadError with a message naming the form; it never crashes, hangs or leaks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/headless/headless.h"
#include "ui/controls/UnitHiperlacze.h"
#include "vcl/backend.h"
#include "vcl/formreader.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

namespace {

// A form with the components and handlers of both of the program's forms, so
// that their definitions, and anything mutated from them, reach deep.
class TFuzzForm : public TForm {
 public:
  explicit TFuzzForm(const TClassInfo& Info) : TForm(nullptr), FInfo(Info) {}
  const TClassInfo& ClassInfo() const override { return FInfo; }

  static TClassInfo Describe(const char* ClassName) {
    TClassInfo C{ClassName, &TForm::StaticClassInfo()};
    C.Fields = {
        published::Field("LTavelo", &TFuzzForm::LTavelo),
        published::Field("MainMenu1", &TFuzzForm::MainMenu1),
        published::Field("About1", &TFuzzForm::About1),
        published::Field("Label1", &TFuzzForm::Label1),
        published::Field("Label3", &TFuzzForm::Label3),
        published::Field("Hiperlacze1", &TFuzzForm::Hiperlacze1),
        published::Field("Label4", &TFuzzForm::Label4),
    };
    TMethodInfo Press;
    Press.Name = "LinkPress";
    Press.Kind = TMethodKind::Mouse;
    Press.MakeMouse = [](TObject*) -> TMouseEvent {
      return [](TObject*, TMouseButton, TShiftState, int, int) {};
    };
    C.Methods = {published::NotifyMethod("FormCreate", &TFuzzForm::Handler),
                 published::NotifyMethod("FormDestroy", &TFuzzForm::Handler),
                 published::NotifyMethod("About1Click", &TFuzzForm::Handler), Press};
    return C;
  }

  void Handler(TObject*) {}

  TLabel* LTavelo = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* About1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label3 = nullptr;
  THiperlacze* Hiperlacze1 = nullptr;
  TLabel* Label4 = nullptr;

 private:
  const TClassInfo& FInfo;
};

const TClassInfo MainInfo = TFuzzForm::Describe("TForm1");
const TClassInfo AboutInfo = TFuzzForm::Describe("TFormaOProgramie");

}  // namespace

// The simulated desktop refuses calls before its start-up, as a real one
// would fail: start it once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  backend::StartUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::string FirstLine = Text.substr(0, Text.find('\n'));
  const TClassInfo& Info =
      FirstLine.find("TFormaOProgramie") != std::string::npos ? AboutInfo : MainInfo;

  // The simulated desktop keeps a log of window calls; start afresh now and
  // then so that a long run does not grow it without end.
  if (headless::ApiLog().size() > 10000) headless::Reset();

  auto* Form = new TFuzzForm(Info);
  try {
    ReadFormDefinition(Form, Info.ClassName, Text);
  } catch (const EReadError& E) {
    const std::string Head = "Error reading form " + Info.ClassName + ", line ";
    if (std::string(E.what()).compare(0, Head.size(), Head) != 0) {
      std::fprintf(stderr, "error without the form and line: %s\n", E.what());
      std::abort();
    }
  }
  Form->Free();
  return 0;
}
