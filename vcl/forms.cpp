#include "vcl/forms.h"

#include <algorithm>
#include <csignal>

#include "vcl/diagnostics.h"
#include "vcl/formreader.h"
#include "vcl/library.h"

#ifdef _WIN32
HINSTANCE HInstance = GetModuleHandleA(nullptr);
#else
// Off Windows the module handle only names the program to the hook service.
HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(std::intptr_t{1});
#endif

// Both are created by InitApplication and deleted by DoneApplication. They are null outside that
// span, hence the null tests in code that a form may reach early or late.
TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// May be called repeatedly: an object that exists is kept.
void InitApplication() {
  if (Screen == nullptr) Screen = new TScreen(nullptr);
  if (Application == nullptr) Application = new TApplication(nullptr);
}

namespace {
// Creates both objects during static initialisation. The pointers above start as constants, so an
// earlier call from another unit's initialiser is not undone, and this one then finds nothing to
// do.
struct TStartUp {
  TStartUp() { InitApplication(); }
} StartUp;
}  // namespace

void DoneApplication() {
  if (Application != nullptr) {
    Application->DestroyForms();
    delete Application;
    Application = nullptr;
  }
  delete Screen;
  Screen = nullptr;
  if (vcl::Library.BackEndStarted) {
    vcl::Library.BackEndStarted = false;
    backend::ShutDown();
  }
}

void TApplication::Initialize() {
  if (vcl::Library.BackEndStarted) return;
  backend::StartUp();
  vcl::Library.BackEndStarted = true;
}

namespace {

// Runs an event handler or the hook procedure the way the library does: an
// error it raises is reported and does not end the program.
template <class F>
void Guarded(F&& Handler) {
  try {
    Handler();
  } catch (const std::exception& E) {
    // Before InitApplication or during the last steps of DoneApplication there is no Application
    // to report through.
    if (Application != nullptr)
      Application->ShowException(E);
    else
      vcl::Warn("%s", E.what());
  } catch (...) {
    vcl::Warn("an exception of no known type reached the library");
  }
}

TCustomForm* FormOfWindow(backend::WindowId Window) {
  if (Screen == nullptr || Window == 0) return nullptr;
  // HandleAllocated must be asked first: Handle would create a window for a form that has none,
  // merely to compare it.
  for (TCustomForm* Form : Screen->Forms())
    if (Form->HandleAllocated() && Form->Handle() == Window) return Form;
  return nullptr;
}

}  // namespace

// An event for a window that belongs to no form is dropped.
void vcl::DispatchWindowEvent(backend::WindowId Window, const backend::TWindowEvent& Event) {
  if (TCustomForm* Form = FormOfWindow(Window)) Guarded([&] { Form->HandleWindowEvent(Event); });
}

// If the procedure raises, the error is reported and the result stays 0.
LRESULT vcl::CallHookProcedure(HOOKPROC Proc, int Code, WPARAM wParam, LPARAM lParam) {
  LRESULT Result = 0;
  Guarded([&] { Result = Proc(Code, wParam, lParam); });
  return Result;
}

// ---------------------------------------------------------------------------
// TCustomForm

const TClassInfo& TCustomForm::StaticClassInfo() {
  // Built once, on the first call. The name lists must follow the order of their enumerations,
  // since the form reader passes a name's position to the setter: poScreenCenter arrives as 4.
  static const TClassInfo Info = [] {
    TClassInfo C{"TCustomForm", &TWinControl::StaticClassInfo()};
    C.Properties = {
        published::Enum("BorderStyle", &TCustomForm::SetBorderStyle,
                        {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}),
        published::Set("BorderIcons", &TCustomForm::SetBorderIcons,
                       {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}),
        published::Enum("FormStyle", &TCustomForm::SetFormStyle,
                        {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}),
        published::Reference("Menu", &TCustomForm::SetMenu),
        published::Boolean("OldCreateOrder", &TCustomForm::SetOldCreateOrder),
        published::Integer("PixelsPerInch", &TCustomForm::SetPixelsPerInch),
        published::Integer("TextHeight", &TCustomForm::SetTextHeight),
        published::Integer("ClientWidth", &TCustomForm::SetClientWidth),
        published::Integer("ClientHeight", &TCustomForm::SetClientHeight),
        published::Enum("Position", &TCustomForm::SetPosition,
                        {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                         "poScreenCenter"}),
        published::NotifyEvent("OnCreate", &TCustomForm::SetOnCreate),
        published::NotifyEvent("OnDestroy", &TCustomForm::SetOnDestroy),
    };
    return C;
  }();
  return Info;
}
const TClassInfo& TCustomForm::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TForm::StaticClassInfo() {
  // Adds no properties of its own; lookups reach those of TCustomForm through the parent link.
  static const TClassInfo Info{"TForm", &TCustomForm::StaticClassInfo()};
  return Info;
}
const TClassInfo& TForm::ClassInfo() const { return StaticClassInfo(); }

// The fields are set directly, as there is no window or layout to update yet. The form starts
// hidden and joins Screen's list, which is where FormOfWindow and ShowModal look for forms.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clBtnFace;
  FWidth = 320;
  FHeight = 240;
  if (Screen != nullptr) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // Components go while the form is still whole: they detach from it.
  DestroyComponents();
  // Comes after the components, since a menu being removed still uses the window handle to clear
  // the bar, and before the form leaves Screen.
  DestroyHandle();
  if (Screen != nullptr) Screen->RemoveForm(this);
}

// Loads the definition stored under the form's class name. Reading comes first because it supplies
// the stored density that ScaleForScreen converts from; alignment then works on the scaled sizes,
// and an OnCreate handler run here sees the finished layout.
void TCustomForm::InitForm() {
  std::string Text;
  if (!backend::LoadFormResource(ClassName(), Text))
    throw EReadError("Resource " + ClassName() + " not found");
  ReadFormDefinition(this, ClassName(), Text);
  ScaleForScreen();
  AlignControls();
  if (FOldCreateOrder) DoCreate();
}

// The counterpart of the last step of InitForm: the OldCreateOrder flag decides which of the two
// places raises OnCreate.
void TCustomForm::AfterConstruction() {
  if (!FOldCreateOrder) DoCreate();
}

// The window is hidden before OnDestroy runs, so the user does not watch the form being taken
// apart.
void TCustomForm::BeforeDestruction() {
  if (FHandle != 0 && FVisible) backend::ShowWindowNow(FHandle, false);
  FVisible = false;
  DoDestroy();
}

void TCustomForm::DoCreate() {
  if (OnCreate) Guarded([&] { OnCreate(this); });
}

// An error in the handler is reported and does not interrupt the destruction.
void TCustomForm::DoDestroy() {
  if (OnDestroy) Guarded([&] { OnDestroy(this); });
}

void TCustomForm::ScaleForScreen() {
  int ScreenPPI = Screen != nullptr ? Screen->PixelsPerInch() : FPixelsPerInch;
  // Without a Screen both densities are the same, so nothing is scaled. A stored density of zero
  // or less cannot serve as a divisor.
  if (ScreenPPI == FPixelsPerInch || FPixelsPerInch <= 0) return;
  // What the layout keeps is the client area. A definition may store the
  // outer size, which holds a frame and menu bar of the stored density: the
  // client area is taken with those, and then scaled.
  int StoredPPI = FPixelsPerInch;
  // Both sizes are taken before ChangeScale, which overwrites FPixelsPerInch. With 96 stored and a
  // screen of 144, a client area of 400 by 300 becomes 600 by 450; the setters then add the frame
  // at the new density.
  int StoredClientWidth = ClientWidth(), StoredClientHeight = ClientHeight();
  ChangeScale(ScreenPPI);
  SetClientWidth(MulDiv(StoredClientWidth, ScreenPPI, StoredPPI));
  SetClientHeight(MulDiv(StoredClientHeight, ScreenPPI, StoredPPI));
}

// Scales the font, the controls and the text height, but not the form's own bounds: ScaleForScreen
// sets those itself, and after a density change the window reports them. From 96 to 120, a font
// height of -11 becomes -14, as MulDiv rounds to the nearest number.
void TCustomForm::ChangeScale(int NewPixelsPerInch) {
  int M = NewPixelsPerInch, D = FPixelsPerInch;
  FFont->SetHeight(MulDiv(FFont->Height(), M, D));
  // Walks a copy, so a change to the control list during scaling cannot upset the loop.
  for (TControl* C : std::vector<TControl*>(FControls)) C->ScaleBy(M, D);
  FTextHeight = MulDiv(FTextHeight, M, D);
  FPixelsPerInch = NewPixelsPerInch;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
void TCustomForm::SetBorderIcons(TBorderIcons Value) { FBorderIcons = Value; }

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (Value == FFormStyle) return;
  FFormStyle = Value;
  // While a modal form has stay-on-top suppressed, the style is recorded but the window is not
  // raised.
  if (FHandle != 0) backend::SetWindowStayOnTop(FHandle, Value == fsStayOnTop && !FSuppressTopMost);
}

// The old menu is released from the window and from notification before the new one is taken.
// Asking for notification of the new menu's end lets Notification clear FMenu. The bar takes space
// from the client area, hence the realignment.
void TCustomForm::SetMenu(TMainMenu* Value) {
  if (Value == FMenu) return;
  if (FMenu != nullptr) {
    FMenu->SetWindowHandle(0);
    FMenu->RemoveFreeNotification(this);
  }
  FMenu = Value;
  if (FMenu != nullptr) FMenu->FreeNotification(this);
  MenuChanged();
  AlignControls();
}

void TCustomForm::MenuChanged() {
  // With no window there is nothing to update; Handle calls this again once it has made one.
  if (FHandle == 0) return;
  if (FMenu != nullptr)
    FMenu->SetWindowHandle(FHandle);
  else
    backend::SetWindowMenuBar(FHandle, {});
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FMenu) return;
  // The menu is going: the window loses its bar.
  FMenu = nullptr;
  // FMenu is already null here, so this clears the bar instead of calling into the menu that is
  // going.
  MenuChanged();
  AlignControls();
}

// The insets depend on style, menu and density, not on position, so parameters without bounds are
// enough.
TRect TCustomForm::FrameInsets() const { return FrameInsets(WindowParamsWithoutBounds()); }

namespace {

// The back end has no separate kinds for bsNone, bsSingle and bsDialog here; all three become a
// fixed window.
backend::TWindowKind KindOf(TFormBorderStyle Style) {
  using backend::TWindowKind;
  switch (Style) {
    case bsSizeable:
      return TWindowKind::Window;
    case bsToolWindow:
      return TWindowKind::ToolWindow;
    case bsSizeToolWin:
      return TWindowKind::SizeableToolWindow;
    default:  // bsNone, bsSingle, bsDialog
      return TWindowKind::FixedWindow;
  }
}

}  // namespace

// The frame and menu bar at the form's own density: the stored one until
// the form is scaled, the window's display's after.
TRect TCustomForm::FrameInsets(const backend::TWindowParams& Params) const {
  TRect Insets = backend::FrameInsets(Params);
  if (FMenu != nullptr) {
    // The bar's height is known at the screen's density; it scales with the text in it.
    int ScreenPPI = Screen != nullptr ? Screen->PixelsPerInch() : FPixelsPerInch;
    // Parameters without a density count as being at the screen's. A bar 20 high on a 96 screen
    // takes 30 for a form at 144.
    int PPI = Params.PixelsPerInch > 0 ? Params.PixelsPerInch : ScreenPPI;
    Insets.Top += MulDiv(backend::MenuBarHeight(), PPI, ScreenPPI);
  }
  return Insets;
}

// The stored width is the outer one: a client width of 400 with 8 on each side is kept as 416.
void TCustomForm::SetClientWidth(int Value) {
  TRect Insets = FrameInsets();
  SetWidth(Value + Insets.Left + Insets.Right);
}

void TCustomForm::SetClientHeight(int Value) {
  TRect Insets = FrameInsets();
  SetHeight(Value + Insets.Top + Insets.Bottom);
}

// Gathers what the window needs apart from its place. Tool windows get no minimize or maximize
// box, whatever BorderIcons holds.
backend::TWindowParams TCustomForm::WindowParamsWithoutBounds() const {
  backend::TWindowParams P;
  P.Caption = FCaption;
  P.Kind = KindOf(FBorderStyle);
  P.SystemMenu = FBorderIcons.Contains(biSystemMenu);
  bool ToolWindow = backend::IsToolWindow(P.Kind);
  P.MinimizeBox = !ToolWindow && FBorderIcons.Contains(biMinimize);
  P.MaximizeBox = !ToolWindow && FBorderIcons.Contains(biMaximize);
  P.StayOnTop = FFormStyle == fsStayOnTop && !FSuppressTopMost;
  P.Color = EffectiveColor();
  P.PixelsPerInch = FPixelsPerInch;
  return P;
}

backend::TWindowParams TCustomForm::WindowParams() const {
  backend::TWindowParams P = WindowParamsWithoutBounds();
  TRect Insets = FrameInsets(P);
  // Converts outer bounds to the client rectangle the back end works with. A form at left 100, 320
  // wide, with insets of 8 on each side gives a client area from 108 to 412.
  P.ClientBounds = {FLeft + Insets.Left, FTop + Insets.Top, FLeft + FWidth - Insets.Right,
                    FTop + FHeight - Insets.Bottom};
  return P;
}

// Creates the window on first use, so a mere test for one should use HandleAllocated. FHandle is
// stored before MenuChanged, which does nothing while it is 0.
backend::WindowId TCustomForm::Handle() {
  if (FHandle == 0) {
    FHandle = backend::NewWindow(WindowParams());
    MenuChanged();
  }
  return FHandle;
}

// The menu lets go of the window before it is freed. With FHandle back at 0, a later call of
// Handle makes a new window.
void TCustomForm::DestroyHandle() {
  if (FHandle == 0) return;
  if (FMenu != nullptr) FMenu->SetWindowHandle(0);
  backend::FreeWindow(FHandle);
  FHandle = 0;
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the inherited call stores the new size. A pure move leaves the controls'
  // layout alone.
  bool Resized = AWidth != FWidth || AHeight != FHeight;
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FHandle != 0) backend::SetWindowClientBounds(FHandle, WindowParams().ClientBounds);
  if (Resized) AlignControls();
}

// Showing goes through Handle and so creates the window if needed; hiding uses FHandle, so a form
// that was never shown does not get a window just to be hidden.
void TCustomForm::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (Value)
    backend::ShowWindowNow(Handle(), true);
  else if (FHandle != 0)
    backend::ShowWindowNow(FHandle, false);
}

// Closing does not destroy the form. The main form ends the application, a modal form ends its own
// loop through FModalResult, and another form is just hidden.
void TCustomForm::Close() {
  if (Application != nullptr && Application->MainForm() == this)
    Application->Terminate();
  else if (FModal)
    FModalResult = mrCancel;
  else
    Hide();
}

// Runs a message loop of its own until a result is set. The form must be hidden and not already
// modal on entry. Other forms that have a window are disabled meanwhile, and stay-on-top forms are
// lowered.
TModalResult TCustomForm::ShowModal() {
  if (FVisible || FModal) throw EInvalidOperation("Cannot make a visible window modal");
  Application->NormalizeTopMosts();
  std::vector<TCustomForm*> Disabled;
  for (TCustomForm* Form : Screen->Forms())
    if (Form != this && Form->HandleAllocated()) {
      backend::SetWindowEnabled(Form->Handle(), false);
      Disabled.push_back(Form);
    }
  FModal = true;
  FModalResult = mrNone;
  Show();
  // A result set by a handler, or mrCancel from Close, ends the loop once the current message is
  // done. Terminate ends it as well, so that the outer loop in Run can finish.
  while (FModalResult == mrNone) {
    Application->HandleMessage();
    if (Application->Terminated()) FModalResult = mrCancel;
  }
  TModalResult Result = FModalResult;
  Hide();
  for (TCustomForm* Form : Disabled)
    if (Form->HandleAllocated()) backend::SetWindowEnabled(Form->Handle(), true);
  FModal = false;
  Application->RestoreTopMosts();
  return Result;
}

void TCustomForm::TextChanged() {
  if (FHandle != 0) backend::SetWindowCaption(FHandle, FCaption);
}

void TCustomForm::Invalidate() {
  if (FHandle != 0) backend::InvalidateRect(FHandle, ClientRect());
}

// Where Invalidate only marks the area for painting, this also has the window updated before
// returning.
void TCustomForm::Repaint() {
  if (FHandle == 0) return;
  backend::InvalidateRect(FHandle, ClientRect());
  backend::UpdateWindowNow(FHandle);
}

// Where no control lies at the point the form itself is the answer, so callers need no null test.
TControl* TCustomForm::ControlAtClientPoint(TPoint P) const {
  TControl* Control = ControlAtPos(P);
  return Control != nullptr ? Control : const_cast<TCustomForm*>(this);
}

// The background goes first, then visible controls in list order, so a later one covers an earlier
// one where they overlap.
void TCustomForm::PaintForm() {
  backend::FillRect(FHandle, ClientRect(), EffectiveColor());
  for (TControl* C : FControls)
    if (C->Visible()) C->Paint();
}

void TCustomForm::HandleWindowEvent(const backend::TWindowEvent& Event) {
  using backend::TEventKind;
  // Size and position events speak of the client area while the fields hold outer bounds; the
  // insets convert between them.
  TRect Insets = FrameInsets();
  switch (Event.Kind) {
    case TEventKind::Close:
      Close();
      break;
    case TEventKind::Paint:
      PaintForm();
      break;
    case TEventKind::Resize:
      // SetBounds resizes the window, which may report the same size back: a client width of 304
      // plus 8 and 8 equals the 320 already stored, and nothing happens. A real change goes
      // straight into the fields, since SetBounds would send it to the window again.
      if (Event.Width + Insets.Left + Insets.Right != FWidth ||
          Event.Height + Insets.Top + Insets.Bottom != FHeight) {
        FWidth = Event.Width + Insets.Left + Insets.Right;
        FHeight = Event.Height + Insets.Top + Insets.Bottom;
        AlignControls();
        Invalidate();
      }
      break;
    case TEventKind::Move:  // the same place is reported again after every change
      FLeft = Event.X - Insets.Left;
      FTop = Event.Y - Insets.Top;
      break;
    case TEventKind::MouseMove: {
      TControl* Control = ControlAtClientPoint({Event.X, Event.Y});
      backend::SetWindowCursor(FHandle, Control->Cursor());
      break;
    }
    case TEventKind::MouseDown:
    case TEventKind::MouseUp: {
      TControl* Control = ControlAtClientPoint({Event.X, Event.Y});
      // A click on a disabled control ends here and is not passed on to the form beneath it.
      if (!Control->Enabled()) break;
      // Controls get coordinates relative to their own corner: a click at 55 on a control whose
      // left edge is at 40 arrives as 15.
      TRect R = Control == this ? ClientRect() : Control->RectInForm();
      if (Event.Kind == TEventKind::MouseDown)
        Control->MouseDown(Event.Button, Event.Shift, Event.X - R.Left, Event.Y - R.Top);
      else
        Control->MouseUp(Event.Button, Event.Shift, Event.X - R.Left, Event.Y - R.Top);
      break;
    }
    case TEventKind::MenuChoose:
      if (FMenu != nullptr) FMenu->ChooseBarItem(Event.Index);
      break;
    case TEventKind::DpiChanged:
      // The window's new size follows as a Resize.
      if (Event.Index > 0 && Event.Index != FPixelsPerInch) {
        // Index carries the new density.
        ChangeScale(Event.Index);
        AlignControls();
        Invalidate();
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// TScreen

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::PixelsPerInch() const { return backend::ScreenPixelsPerInch(); }

void TScreen::RemoveForm(TCustomForm* Form) {
  // Does nothing if the form is not in the list.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::~TApplication() { DestroyForms(); }

void TApplication::SetTitle(const std::string& Value) {
  FTitle = Value;
  backend::SetApplicationTitle(Value);
}

namespace {

// A request to end from outside (Ctrl+C, kill, a closed terminal). The
// handler only notes it and wakes the loop; the loop then closes the main
// form, so shutdown runs its usual course and the hook is removed.
extern "C" void NoteQuitSignal(int Signal) {
  vcl::Library.QuitSignal = Signal;
  backend::WakeUp();
}

const int QuitSignals[] = {SIGINT, SIGTERM,
#ifdef SIGHUP
                           SIGHUP
#endif
};

}  // namespace

// The previous signal handlers are kept and put back after the loop. Each message is guarded
// separately, so an error in one handler is reported and the next message is still processed.
void TApplication::Run() {
  using THandler = void (*)(int);
  THandler Previous[std::size(QuitSignals)];
  for (std::size_t I = 0; I < std::size(QuitSignals); ++I) Previous[I] = std::signal(QuitSignals[I], NoteQuitSignal);
  if (FMainForm != nullptr) Guarded([&] { FMainForm->Show(); });
  while (!FTerminated) Guarded([&] { HandleMessage(); });
  for (std::size_t I = 0; I < std::size(QuitSignals); ++I) std::signal(QuitSignals[I], Previous[I]);
}

bool TApplication::TakeQuitSignal() {
  if (vcl::Library.QuitSignal == 0) return false;
  vcl::Library.QuitSignal = 0;
  return true;
}

// The loop may be asleep in WaitMessage; without the wake-up it would not see the flag until some
// other event came.
void TApplication::Terminate() {
  FTerminated = true;
  backend::WakeUp();
}

// Does one step: a noted signal, or one message, or idle work followed by a wait. ShowModal uses
// it too, so a signal also gets through a modal form: closing the main form terminates, and the
// modal loop then cancels.
void TApplication::HandleMessage() {
  if (TakeQuitSignal()) {
    if (FMainForm != nullptr)
      FMainForm->Close();
    else
      Terminate();
    return;
  }
  if (backend::ProcessMessage()) return;
  Idle();
  // Handlers run by Idle may have called Terminate, in which case there is nothing left to wait
  // for.
  if (!FTerminated) backend::WaitMessage();
}

// Finds the control under the cursor and compares it with the one found last time. When there is
// no cursor position or the window belongs to no form, Control stays null and the previous control
// is told the mouse has left.
void TApplication::Idle() {
  POINT P{0, 0};
  TControl* Control = nullptr;
  if (GetCursorPos(&P)) {
    backend::WindowId Window = backend::WindowAtPoint({P.x, P.y});
    if (TCustomForm* Form = FormOfWindow(Window))
      Control = Form->ControlAtClientPoint(backend::ScreenToClient(Window, {P.x, P.y}));
  }
  if (Control == FMouseControl) return;
  // Kept aside because SetMouseControl replaces the field. The leave message goes out before the
  // enter message.
  TControl* Left = FMouseControl;
  SetMouseControl(Control);
  if (Left != nullptr) Left->Perform(CM_MOUSELEAVE);
  if (Control != nullptr) Control->Perform(CM_MOUSEENTER);
}

void TApplication::ShowException(const std::exception& E) { vcl::Warn("%s", E.what()); }

// Counts nested calls and acts on the first, so a modal form opened from another lowers nothing
// twice. Each call needs its RestoreTopMosts.
void TApplication::NormalizeTopMosts() {
  if (FTopMostLevel++ != 0) return;
  for (TCustomForm* Form : Screen->Forms())
    if (Form->FormStyle() == fsStayOnTop) {
      Form->FSuppressTopMost = true;
      if (Form->HandleAllocated()) backend::SetWindowStayOnTop(Form->Handle(), false);
    }
}

void TApplication::RestoreTopMosts() {
  // After two nested calls the first restore merely takes the count from 2 to 1, and the second
  // raises the forms again. A call without a partner is ignored instead of driving the count below
  // zero.
  if (FTopMostLevel == 0 || --FTopMostLevel != 0) return;
  for (TCustomForm* Form : Screen->Forms())
    if (Form->FSuppressTopMost) {
      Form->FSuppressTopMost = false;
      if (Form->HandleAllocated()) backend::SetWindowStayOnTop(Form->Handle(), true);
    }
}

// Lets go of the control under the mouse first, as it may belong to a form about to be destroyed.
// Calling this again is harmless, which DoneApplication relies on: the destructor calls it once
// more.
void TApplication::DestroyForms() {
  SetMouseControl(nullptr);
  DestroyComponents();
  FMainForm = nullptr;
}

// Moves the request for notification along with the pointer, so that Notification can clear the
// field if the control is destroyed while the mouse is over it.
void TApplication::SetMouseControl(TControl* Control) {
  if (FMouseControl != nullptr) FMouseControl->RemoveFreeNotification(this);
  FMouseControl = Control;
  if (Control != nullptr) Control->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMouseControl) FMouseControl = nullptr;
}
