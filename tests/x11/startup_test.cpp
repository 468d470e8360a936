// The back end's start-up makes everything it draws and measures with, and
// its shut-down frees it all: a second start-up in the same process works
// as the first did. Run on an Xvfb of its own (tests/lib/with-xvfb).
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>

#include "backends/x11/x11.h"

namespace {

// A window with a menu bar, shown and painted: the paint uses the painter's
// GC and Xft draw, the bar its height and fonts, the window the icon. Any of
// them left over from an earlier connection is an X error, which ends the
// process.
void MakeShowAndPaintAWindow() {
  backend::TWindowParams P;
  P.Caption = "Life";
  P.ClientBounds = {10, 10, 110, 60};
  backend::WindowId W = backend::NewWindow(P);
  backend::SetWindowMenuBar(W, {"About"});
  backend::ShowWindowNow(W, true);
  x11::PaintWin(static_cast<Window>(W));
  XSync(x11::X11.Dpy, False);
  backend::FreeWindow(W);
}

TEST(BackEndLife, StartUpShutDownStartUpBeginsAfresh) {
  backend::ShutDown();  // an earlier test's start-up, if any
  for (int Run = 1; Run <= 2; ++Run) {
    SCOPED_TRACE(Run);
    backend::StartUp();
    ASSERT_NE(x11::X11.Dpy, nullptr);
    // Made by the start-up, not on first use.
    EXPECT_NE(x11::X11.Painter.Gc, nullptr);
    EXPECT_NE(x11::X11.Painter.Draw, nullptr);
    EXPECT_GT(x11::X11.MenuBarHeight, 10);
    EXPECT_EQ(backend::MenuBarHeight(), x11::X11.MenuBarHeight);
    EXPECT_EQ(x11::X11.Icon.size(), 2u + 32 * 32);
    EXPECT_FALSE(x11::X11.Fonts.Open.empty());  // the menu bar's, measured
    EXPECT_GE(x11::X11.WakePipe[0], 0);
    EXPECT_NE(x11::X11.Source, nullptr);
    MakeShowAndPaintAWindow();
    EXPECT_FALSE(x11::X11.Fonts.Open.empty());
    backend::ShutDown();
    // All of it released.
    EXPECT_EQ(x11::X11.Dpy, nullptr);
    EXPECT_EQ(x11::X11.Painter.Gc, nullptr);
    EXPECT_EQ(x11::X11.Painter.Draw, nullptr);
    EXPECT_TRUE(x11::X11.Fonts.Open.empty());
    EXPECT_TRUE(x11::X11.Icon.empty());
    EXPECT_TRUE(x11::X11.Cursors.empty());
    EXPECT_EQ(x11::X11.WakePipe[0], -1);
  }
  backend::StartUp();  // as later tests expect it
}

}  // namespace
