// Fixtures over the simulated desktop.
#pragma once

#include <gtest/gtest.h>

#include "backends/headless/headless.h"
#include "ui/about/Unit2.h"
#include "ui/main/utavelo.h"

// A fresh simulated desktop, started as the application starts it, and
// shut down at the end.
class StartedDesktop : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    backend::StartUp();
  }
  void TearDown() override { backend::ShutDown(); }
};

// The same, with a screen canvas bound to it, as the main window binds it.
class DesktopTest : public StartedDesktop {
 protected:
  void SetUp() override {
    StartedDesktop::SetUp();
    ScreenCanvas = new TCanvas;
    ScreenCanvas->SetHandle(GetDC(nullptr));
  }
  void TearDown() override {
    delete ScreenCanvas;
    ScreenCanvas = nullptr;
    StartedDesktop::TearDown();
  }
};

// A fresh desktop and application, started as the program's entry starts
// it: the program's forms are made by the test and destroyed, main window
// last, when it ends.
class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    InitApplication();
    Application->Initialize();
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
