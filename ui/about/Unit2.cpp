/*
 * Gives the About form its run-time description, built once on first use, which names the base
 * form's as parent and pairs four field names with their members.
 */
#include "ui/about/Unit2.h"

TFormaOProgramie* FormaOProgramie = nullptr;

const TClassInfo& TFormaOProgramie::StaticClassInfo() {
  static const TClassInfo Info = [] {
    TClassInfo C{"TFormaOProgramie", &TForm::StaticClassInfo()};
    C.Fields = {
        published::Field("Label1", &TFormaOProgramie::Label1),
        published::Field("Label3", &TFormaOProgramie::Label3),
        published::Field("Hiperlacze1", &TFormaOProgramie::Hiperlacze1),
        published::Field("Label4", &TFormaOProgramie::Label4),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TFormaOProgramie::ClassInfo() const { return StaticClassInfo(); }

// In this body a virtual ClassInfo() call reaches this class; inside TForm's constructor it would
// not.
TFormaOProgramie::TFormaOProgramie(TComponent* Owner) : TForm(Owner) { InitForm(); }
