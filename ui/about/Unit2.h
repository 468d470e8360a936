// The About window: the program's name and version, the credit line, the
// link to the maker's web page and an acknowledgement.
#pragma once

#include "ui/controls/UnitHiperlacze.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

class TFormaOProgramie : public TForm {
 public:
  // Published fields.
  TLabel* Label1 = nullptr;
  TLabel* Label3 = nullptr;
  THiperlacze* Hiperlacze1 = nullptr;
  TLabel* Label4 = nullptr;

  explicit TFormaOProgramie(TComponent* Owner);
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

extern TFormaOProgramie* FormaOProgramie;
