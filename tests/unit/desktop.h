// Fixtures over the simulated desktop.
#pragma once

#include <gtest/gtest.h>

#include "backends/headless/headless.h"
#include "ui/about/Unit2.h"
#include "ui/main/utavelo.h"

// A fresh simulated desktop and a screen canvas bound to it, as the main
// window binds it.
class DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ScreenCanvas = new TCanvas;
    ScreenCanvas->SetHandle(GetDC(nullptr));
  }
  void TearDown() override {
    delete ScreenCanvas;
    ScreenCanvas = nullptr;
  }
};

// A fresh desktop and application: the program's forms are made by the test
// and destroyed, main window last, when it ends.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    InitApplication();
  }
  void TearDown() override {
    DoneApplication();
    InitApplication();
    delete ScreenCanvas;
    ScreenCanvas = nullptr;
    HookHandle = nullptr;
    Form1 = nullptr;
    FormaOProgramie = nullptr;
  }
};
