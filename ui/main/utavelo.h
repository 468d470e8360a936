// The main window: the stay-on-top readout, the hook and the screen canvas.
#pragma once

#include "measure/mousehook.h"
#include "measure/span.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"

class TForm1 : public TForm {
 public:
  // Published fields.
  TLabel* LTavelo = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* About1 = nullptr;

  // Published methods.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void About1Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

extern TForm1* Form1;
extern HHOOK HookHandle;
extern TCanvas* ScreenCanvas;
