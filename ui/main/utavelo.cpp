/*
 * Publishes the main form's fields and handlers by name, so that text in a form definition can be
 * matched to members, and ties a mouse hook to the form's life. FormCreate installs the hook and
 * opens a canvas on the screen; FormDestroy removes the hook.
 */
#include "ui/main/utavelo.h"

#include "ui/about/Unit2.h"

TForm1* Form1 = nullptr;
HHOOK HookHandle = nullptr;
TCanvas* ScreenCanvas = nullptr;

const TClassInfo& TForm1::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TForm1", &TForm::StaticClassInfo()};
    C.Fields = {
        published::Field("LTavelo", &TForm1::LTavelo),
        published::Field("MainMenu1", &TForm1::MainMenu1),
        published::Field("About1", &TForm1::About1),
    };
    C.Methods = {
        published::NotifyMethod("FormCreate", &TForm1::FormCreate),
        published::NotifyMethod("FormDestroy", &TForm1::FormDestroy),
        published::NotifyMethod("About1Click", &TForm1::About1Click),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TForm1::ClassInfo() const { return StaticClassInfo(); }

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { InitForm(); }

void TForm1::FormCreate(TObject*) {
  HookHandle = SetWindowsHookExA(WH_JOURNALRECORD, MouseHookProc, HInstance, 0);
  ScreenCanvas = new TCanvas;
  // A null window asks for the whole screen's device context, so drawing is not confined to this
  // form.
  ScreenCanvas->SetHandle(GetDC(nullptr));
}

void TForm1::FormDestroy(TObject*) { UnhookWindowsHookEx(HookHandle); }

void TForm1::About1Click(TObject*) { FormaOProgramie->ShowModal(); }
