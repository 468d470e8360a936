/*
 * Initialises the application, creates both forms up front, then enters the message loop.
 */
#include "ui/main/tavelo.h"

#include "ui/about/Unit2.h"
#include "ui/main/utavelo.h"

void TaveloMain() {
  Application->Initialize();
  Application->SetTitle("Tavelo");
  Application->CreateForm(Form1);
  Application->CreateForm(FormaOProgramie);
  Application->Run();
}
