// The whole program on the simulated desktop: start-up, the loop, the About
// window, shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "desktop.h"
#include "ui/about/Unit2.h"
#include "ui/main/tavelo.h"

namespace {

using backend::TEventKind;
using backend::TWindowEvent;

constexpr COLORREF Red = 0x0000FF;

class ProgramRun : public ProgramTest {
 protected:
  static backend::WindowId MainWindow() { return headless::FindWindowByCaption("Tavelo"); }
  static backend::WindowId AboutWindow() { return headless::FindWindowByCaption("About"); }
  static void PostEvent(backend::WindowId (*Which)(), TEventKind Kind, int Index = 0) {
    headless::Post([Which, Kind, Index] {
      TWindowEvent E;
      E.Kind = Kind;
      E.Index = Index;
      headless::DeliverWindowEvent(Which(), E);
    });
  }
  static std::ptrdiff_t Position(const std::string& Call) {
    const auto& Log = headless::ApiLog();
    auto It = std::find(Log.begin(), Log.end(), Call);
    EXPECT_NE(It, Log.end()) << Call;
    return It - Log.begin();
  }
};

TEST_F(ProgramRun, StartsHooksMeasuresAndRemovesTheHookOnClose) {
  headless::FillScreenRect(300, 400, 420, 433, Red);
  // Input recorded before the loop runs is delivered by the loop.
  headless::PostInput(WM_MOUSEMOVE, 310, 410);
  headless::Post([] { EXPECT_EQ(Form1->LTavelo->Caption(), "120x33"); });
  headless::PostInput(WM_KEYDOWN, 65);
  headless::Post([] { EXPECT_EQ(Form1->LTavelo->Caption(), "120x33"); });
  PostEvent(MainWindow, TEventKind::Close);

  EXPECT_EQ(Form1, nullptr);
  TaveloMain();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->Title(), "Tavelo");
  EXPECT_EQ(Application->MainForm(), Form1);

  // The hook: a journal-record hook on all threads, with the program's module.
  ASSERT_EQ(headless::HookRequests().size(), 1u);
  const auto& Request = headless::HookRequests()[0];
  EXPECT_EQ(Request.IdHook, WH_JOURNALRECORD);
  EXPECT_EQ(Request.Proc, &MouseHookProc);
  EXPECT_EQ(Request.Module, HInstance);
  EXPECT_EQ(Request.ThreadId, 0u);
  EXPECT_EQ(HookHandle, Request.Handle);
  EXPECT_EQ(ScreenCanvas->Handle(), GetDC(nullptr));
  // The back end started once, first; hooked before the canvas is bound,
  // both before any window exists.
  EXPECT_EQ(std::count(headless::ApiLog().begin(), headless::ApiLog().end(), "StartUp"), 1);
  EXPECT_EQ(Position("StartUp"), 0);
  EXPECT_LT(Position("SetWindowsHookExA"), Position("GetDC"));
  EXPECT_LT(Position("GetDC"), Position("NewWindow Tavelo"));

  // The main window: shown by Run, on top, the About window still hidden.
  auto& Main = headless::Window(MainWindow());
  EXPECT_TRUE(Main.Visible);
  EXPECT_TRUE(Main.Params.StayOnTop);
  EXPECT_EQ(Main.Params.Kind, backend::TWindowKind::SizeableToolWindow);
  EXPECT_EQ(Main.MenuBar, std::vector<std::string>{"About"});
  EXPECT_EQ(AboutWindow(), 0u);

  DoneApplication();
  // Shutdown: the About form first, then the main window hidden, unhooked,
  // and destroyed.
  EXPECT_TRUE(headless::Hooks().empty());
  EXPECT_EQ(headless::UnhookCalls(), 1);
  EXPECT_LT(Position("HideWindow Tavelo"), Position("UnhookWindowsHookEx"));
  EXPECT_LT(Position("UnhookWindowsHookEx"), Position("FreeWindow Tavelo"));
  // The back end shut down once, last.
  EXPECT_EQ(headless::ApiLog().back(), "ShutDown");
  EXPECT_EQ(std::count(headless::ApiLog().begin(), headless::ApiLog().end(), "ShutDown"), 1);
}

// A quit signal is only noted by its handler; the loop then closes the main
// window, also from inside the About window's modal loop.
TEST_F(ProgramRun, QuitSignalsCloseTheProgramThroughTheLoop) {
  for (int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    headless::Reset();
    DoneApplication();
    InitApplication();
    Form1 = nullptr;
    FormaOProgramie = nullptr;
    PostEvent(MainWindow, TEventKind::MenuChoose, 0);
    headless::Post([Signal] { std::raise(Signal); });
    TaveloMain();
    EXPECT_TRUE(Application->Terminated()) << Signal;
    DoneApplication();
    EXPECT_TRUE(headless::Hooks().empty()) << Signal;
    delete ScreenCanvas;
    ScreenCanvas = nullptr;
    InitApplication();
  }
  EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);  // the program's handlers are gone again
}

// A form whose definition cannot be read.
class TBrokenForm : public TForm {
 public:
  explicit TBrokenForm(TComponent* Owner) : TForm(Owner) {
    SeenDuringConstruction = Reference;
    InitForm();
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo Info{"TBrokenForm", &TForm::StaticClassInfo()};
    return Info;
  }
  static inline TBrokenForm* Reference = nullptr;
  static inline TBrokenForm* SeenDuringConstruction = nullptr;
};

TEST_F(ProgramRun, CreateFormFillsTheReferenceFirstAndClearsItOnFailure) {
  headless::AddFormResource("TBrokenForm", "object BrokenForm: TBrokenForm\n  Nonsense = 1\nend\n");
  EXPECT_THROW(Application->CreateForm(TBrokenForm::Reference), EReadError);
  EXPECT_NE(TBrokenForm::SeenDuringConstruction, nullptr);
  EXPECT_EQ(TBrokenForm::Reference, nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ProgramRun, ShutdownDestroysTheAboutWindowBeforeTheMainWindow) {
  std::vector<std::string> Order;
  Application->CreateForm(Form1);
  Application->CreateForm(FormaOProgramie);
  Form1->OnDestroy = [&](TObject*) { Order.push_back("Form1"); };
  FormaOProgramie->OnDestroy = [&](TObject*) { Order.push_back("FormaOProgramie"); };
  DoneApplication();
  EXPECT_EQ(Order, (std::vector<std::string>{"FormaOProgramie", "Form1"}));
}

TEST_F(ProgramRun, RefusedHookLeavesTheReadoutAtQuestionMarks) {
  headless::RefuseHooks(true);
  headless::PostInput(WM_MOUSEMOVE, 10, 10);
  PostEvent(MainWindow, TEventKind::Close);
  TaveloMain();
  EXPECT_EQ(HookHandle, nullptr);
  EXPECT_EQ(Form1->LTavelo->Caption(), "??????????");
}

// The About command: a modal window during which the readout keeps following
// the pointer, the main window takes no input and is not kept on top.
TEST_F(ProgramRun, AboutWindowIsModalAndTheReadoutKeepsUpdating) {
  headless::FillScreenRect(0, 0, 50, 60, Red);
  PostEvent(MainWindow, TEventKind::MenuChoose, 0);
  headless::Post([] {
    ASSERT_NE(AboutWindow(), 0u);
    EXPECT_TRUE(headless::Window(AboutWindow()).Visible);
    EXPECT_FALSE(headless::Window(MainWindow()).Enabled);
    EXPECT_FALSE(headless::Window(MainWindow()).Params.StayOnTop);
  });
  headless::PostInput(WM_MOUSEMOVE, 10, 10);
  headless::Post([] { EXPECT_EQ(Form1->LTavelo->Caption(), "50x60"); });
  PostEvent(MainWindow, TEventKind::Close);  // ignored: the main window takes no input
  PostEvent(AboutWindow, TEventKind::Close);
  headless::Post([] {
    EXPECT_FALSE(headless::Window(AboutWindow()).Visible);
    EXPECT_TRUE(headless::Window(MainWindow()).Enabled);
    EXPECT_TRUE(headless::Window(MainWindow()).Params.StayOnTop);
    EXPECT_FALSE(Application->Terminated());
  });
  // Shown again: the same window object.
  PostEvent(MainWindow, TEventKind::MenuChoose, 0);
  PostEvent(AboutWindow, TEventKind::Close);
  PostEvent(MainWindow, TEventKind::Close);
  TaveloMain();
  auto& About = headless::Window(AboutWindow());
  EXPECT_EQ(About.Log, (std::vector<std::string>{"created", "shown", "hidden", "shown", "hidden"}));
  EXPECT_EQ(About.Params.Kind, backend::TWindowKind::FixedWindow);
  EXPECT_TRUE(About.Params.MinimizeBox);
  EXPECT_TRUE(About.Params.MaximizeBox);
  EXPECT_FALSE(backend::IsSizeable(About.Params.Kind));
}

TEST_F(ProgramRun, ShowModalReturnsCancelWhenClosed) {
  Application->CreateForm(Form1);
  Application->CreateForm(FormaOProgramie);
  PostEvent(AboutWindow, TEventKind::Close);
  EXPECT_EQ(FormaOProgramie->ShowModal(), mrCancel);
  EXPECT_FALSE(FormaOProgramie->Visible());
}

// The readout label fills the client area and follows resizing.
TEST_F(ProgramRun, ReadoutLabelFillsTheWindow) {
  Application->CreateForm(Form1);
  Form1->Show();
  EXPECT_EQ(Form1->LTavelo->BoundsRect(), Form1->ClientRect());
  TWindowEvent Resize;
  Resize.Kind = TEventKind::Resize;
  Resize.Width = 400;
  Resize.Height = 90;
  vcl::DispatchWindowEvent(Form1->Handle(), Resize);
  EXPECT_EQ(Form1->LTavelo->BoundsRect(), (TRect{0, 0, 400, 90}));
}

TEST_F(ProgramRun, CaptionIsTheWindowsTitle) {
  Application->CreateForm(Form1);
  Form1->Show();
  Form1->SetCaption("Ruler");
  EXPECT_EQ(headless::Window(Form1->Handle()).Params.Caption, "Ruler");
}

// The readout is drawn centred at the top, in bold Courier New of 27 pixels.
TEST_F(ProgramRun, ReadoutIsPaintedCentredAtTheTop) {
  Application->CreateForm(Form1);
  Form1->Show();
  Form1->LTavelo->SetCaption("120x33");
  backend::UpdateWindowNow(Form1->Handle());
  const auto& Texts = headless::Window(Form1->Handle()).LastPaintTexts;
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0].Text, "120x33");
  EXPECT_EQ(Texts[0].Y, 0);
  int TextWidth = 6 * headless::CharWidth(-27, {fsBold});
  EXPECT_EQ(Texts[0].X, (Form1->ClientWidth() - TextWidth) / 2);
  EXPECT_EQ(Texts[0].Font.Name, "Courier New");
  EXPECT_EQ(Texts[0].Font.Height, -27);
  EXPECT_TRUE(Texts[0].Font.Style.Contains(fsBold));
}

// A form designed at 96 pixels per inch is scaled on a screen of 120.
TEST_F(ProgramRun, FormsScaleToTheScreensPixelsPerInch) {
  headless::SetPixelsPerInch(120);
  Application->CreateForm(FormaOProgramie);
  EXPECT_EQ(FormaOProgramie->ClientWidth(), 396);
  EXPECT_EQ(FormaOProgramie->ClientHeight(), 273);
  EXPECT_EQ(FormaOProgramie->Label1->Font()->Height(), -20);
  EXPECT_EQ(FormaOProgramie->Label1->Left(), 98);
  EXPECT_EQ(FormaOProgramie->PixelsPerInch(), 120);
}

}  // namespace
