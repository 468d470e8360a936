// Forms, the screen and the application object.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/controls.h"
#include "vcl/menus.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* Value);
  bool OldCreateOrder() const { return FOldCreateOrder; }
  void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int Value) { FTextHeight = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }

  int ClientWidth() const { return FWidth - FrameInsets().Left - FrameInsets().Right; }
  int ClientHeight() const { return FHeight - FrameInsets().Top - FrameInsets().Bottom; }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  TRect ClientRect() const override { return {0, 0, ClientWidth(), ClientHeight()}; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool Value) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Closes the form: the main form ends the application; a modal form ends
  // its modal loop with mrCancel; any other form hides.
  void Close();
  // Shows the form and runs a message loop until ModalResult is set; other
  // forms take no input meanwhile. Hides the form again and returns the result.
  TModalResult ShowModal();
  // Kept though the program ends its modal window only through Close: setting
  // ModalResult is the platform's way to end ShowModal.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  void SetOnCreate(TNotifyEvent Value) { OnCreate = std::move(Value); }
  void SetOnDestroy(TNotifyEvent Value) { OnDestroy = std::move(Value); }

  // The form's window, made on first need.
  bool HasOwnWindow() const override { return true; }
  backend::WindowId Handle() override;
  bool HandleAllocated() const override { return FHandle != 0; }
  // The parameters the window is (or will be) made with.
  backend::TWindowParams WindowParams() const;
  TRect FrameInsets() const;
  void MenuChanged();

  void Invalidate() override;
  // The caption is the window's title.
  void TextChanged() override;
  void Repaint() override;
  // Called by the form's window with everything that happens to it.
  void HandleWindowEvent(const backend::TWindowEvent& Event);
  // The control under a client point (the form itself if none).
  TControl* ControlAtClientPoint(TPoint P) const;

  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  // Reads the form definition stored under the class's name, then, with
  // OldCreateOrder, runs OnCreate. Called by each form class's constructor.
  void InitForm();
  void DoCreate();
  void DoDestroy();
  void PaintForm();
  // The menu being destroyed: the form drops it.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DestroyHandle();
  // From the stored density to the screen's, keeping the stored client area.
  void ScaleForScreen();
  // Fonts, controls and the text height from the form's density to another.
  void ChangeScale(int NewPixelsPerInch);
  backend::TWindowParams WindowParamsWithoutBounds() const;
  TRect FrameInsets(const backend::TWindowParams& Params) const;

  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TFormStyle FFormStyle = fsNormal;
  TMainMenu* FMenu = nullptr;
  bool FOldCreateOrder = false;
  int FPixelsPerInch = 96;
  int FTextHeight = 13;
  TPosition FPosition = poDesigned;
  TModalResult FModalResult = mrNone;
  bool FModal = false;
  backend::WindowId FHandle = 0;
  bool FSuppressTopMost = false;

  friend class TApplication;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

class TScreen : public TComponent {
 public:
  using TComponent::TComponent;
  // The primary display's size in pixels, asked of the system at each read.
  int Width() const;
  int Height() const;
  int PixelsPerInch() const;
  // The forms that exist, in creation order.
  const std::vector<TCustomForm*>& Forms() const { return FForms; }
  void AddForm(TCustomForm* Form) { FForms.push_back(Form); }
  void RemoveForm(TCustomForm* Form);

 private:
  std::vector<TCustomForm*> FForms;
};

class TApplication : public TComponent {
 public:
  using TComponent::TComponent;
  ~TApplication() override;

  // Starts the back end (backend::StartUp): the program's first call, once;
  // DoneApplication shuts it down.
  void Initialize();
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value);

  // Creates a form owned by the application. The reference is filled before
  // the form's construction begins, and cleared if construction fails. The
  // first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference);

  TCustomForm* MainForm() const { return FMainForm; }
  // Shows the main form and runs the message loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles one message, or idles and waits when there is none. A quit
  // signal (SIGINT, SIGTERM, SIGHUP) noted meanwhile closes the main form.
  void HandleMessage();
  // True once after a quit signal arrived.
  static bool TakeQuitSignal();
  // The idle step: tells controls that the pointer entered or left them.
  void Idle();
  // Reports an error that reached the application; the program carries on.
  void ShowException(const std::exception& E);

  // Modal windows: stay-on-top forms give up their place meanwhile.
  void NormalizeTopMosts();
  void RestoreTopMosts();

  // Destroys the forms, the last created first.
  void DestroyForms();
  // The control the pointer was last over (for enter/leave notifications).
  TControl* MouseControl() const { return FMouseControl; }

 protected:
  // The control under the pointer being destroyed: it is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void SetMouseControl(TControl* Control);

  std::string FTitle;
  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  TControl* FMouseControl = nullptr;
  int FTopMostLevel = 0;
};

extern TApplication* Application;
extern TScreen* Screen;
extern HINSTANCE HInstance;

// Makes the application and screen objects, as the library's start-up does
// (it runs before the program's entry; again only after DoneApplication).
void InitApplication();
// Frees the application and the screen objects at the end of the program, as
// the library's finalisation does; the application destroys its forms.
void DoneApplication();

template <class T>
void TApplication::CreateForm(T*& Reference) {
  void* Memory = ::operator new(sizeof(T));
  Reference = static_cast<T*>(Memory);
  T* Instance;
  try {
    Instance = new (Memory) T(this);
  } catch (...) {
    Reference = nullptr;
    ::operator delete(Memory);
    throw;
  }
  Instance->AfterConstruction();
  if (FMainForm == nullptr) FMainForm = Instance;
}
