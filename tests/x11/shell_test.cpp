// ShellExecuteA on X11: the address reaches xdg-open as one argument,
// exactly as given, and no child is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/x11/x11.h"
#include "winapi/winapi.h"

namespace fs = std::filesystem;

// A stand-in xdg-open on PATH that writes each argument it got, NUL-terminated.
class ShellExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    Dir = fs::temp_directory_path() / ("tavelo-shell-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Log = Dir / "args";
    std::ofstream Script(Dir / "xdg-open");
    // The script writes to args.tmp and then renames it, so the log appears under its final name
    // only when complete. Arguments() polls for that name and would otherwise risk reading half a
    // list.
    Script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << Log.string()
           << ".tmp'\nmv '" << Log.string() << ".tmp' '" << Log.string() << "'\n";
    // Closed before anyone runs it: the text must be flushed, and Linux refuses to execute a file
    // still open for writing.
    Script.close();
    fs::permissions(Dir / "xdg-open", fs::perms::owner_all);
    OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (Dir.string() + ":" + OldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", OldPath.c_str(), 1);
    fs::remove_all(Dir);
  }
  // The arguments the stand-in received, once it has run.
  std::vector<std::string> Arguments() {
    // Waits at most 500 x 10 ms, about 5 seconds. If the log never appears, the result is an empty
    // list.
    for (int I = 0; I < 500 && !fs::exists(Log); ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream In(Log, std::ios::binary);
    std::vector<std::string> Args;
    // Splitting at NUL keeps spaces and newlines inside an argument. One empty argument is a lone
    // NUL byte and gives one empty string, while no arguments give an empty list.
    std::string A;
    while (std::getline(In, A, '\0')) Args.push_back(A);
    return Args;
  }
  // The handle is really a status number: above 32 means success.
  static std::intptr_t Code(HINSTANCE H) { return reinterpret_cast<std::intptr_t>(H); }

  fs::path Dir, Log;
  std::string OldPath;
};

TEST_F(ShellExecute, AddressReachesXdgOpenAsOneUnchangedArgument) {
  const char* Addresses[] = {
      "https://example.org/a b?q=1&r=2;echo pwned",
      "$(touch /tmp/tavelo-shell-pwned) `id` 'single' \"double\" \\ | > < *",
      "",
  };
  for (const char* Address : Addresses) {
    // Without this, Arguments() would find the previous address's log and return at once.
    fs::remove(Log);
    HINSTANCE R = ShellExecuteA(nullptr, "open", Address, nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_GT(Code(R), 32) << Address;
    EXPECT_EQ(Arguments(), std::vector<std::string>{Address});
  }
  // This file would exist if a shell had expanded the $(touch ...) in the second address.
  EXPECT_FALSE(fs::exists("/tmp/tavelo-shell-pwned"));
}

TEST_F(ShellExecute, LeavesNoChildToReap) {
  ASSERT_GT(
      Code(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
      32);
  Arguments();
  errno = 0;
  // ECHILD means no child at all, neither running nor waiting to be reaped; a running one would
  // give 0.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellExecute, FailuresGiveSmallResults) {
  EXPECT_LE(Code(ShellExecuteA(nullptr, "print", "https://example.org/", nullptr, nullptr,
                               SW_SHOWNORMAL)),
            32);
  EXPECT_LE(Code(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_LE(Code(ShellExecuteA(nullptr, "open", "x", nullptr, "/no/such/dir", SW_SHOWNORMAL)), 32);
  setenv("PATH", "/nonexistent", 1);
  EXPECT_LE(
      Code(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
      32);
  EXPECT_FALSE(fs::exists(Log));
}

// The window icon comes from the program's own MAINICON (drawn by
// scripts/tools/make-icon.py): a navy square inset 2 pixels, transparent
// around it, a yellow ruler with black ticks, a white crosshair with a red
// centre. Pixels of each kind, and the count of opaque ones, which a wrong
// mask, palette or row order would change.
TEST(Icon, MainIconDecodesToItsPicture) {
  std::vector<unsigned long> Argb = x11::LoadIcon();
  ASSERT_EQ(Argb.size(), 2u + 32 * 32);
  EXPECT_EQ(Argb[0], 32u);
  EXPECT_EQ(Argb[1], 32u);
  auto At = [&](int X, int Y) {
    return Argb[2 + static_cast<std::size_t>(Y) * 32 + static_cast<std::size_t>(X)];
  };
  struct {
    int X, Y;
    unsigned long Argb;
  } const Pixels[] = {
      {0, 0, 0x00000000},   {31, 31, 0x00000000}, {1, 15, 0x00000000},
      {30, 2, 0x00000000},                                               // outside
      {2, 2, 0xFF000080},   {29, 29, 0xFF000080}, {5, 28, 0xFF000080},   // navy
      {3, 25, 0xFFFFFF00},  {28, 18, 0xFFFFFF00}, {5, 21, 0xFFFFFF00},   // the ruler
      {4, 22, 0xFF000000},  {7, 20, 0xFF000000},  {7, 21, 0xFFFFFF00},   // its ticks
      {16, 4, 0xFFFFFFFF},  {10, 10, 0xFFFFFFFF}, {21, 10, 0xFFFFFFFF},  // crosshair
      {16, 10, 0xFFFF0000},                                              // its centre
  };
  for (const auto& P : Pixels)
    EXPECT_EQ(At(P.X, P.Y), P.Argb) << std::hex << "at " << std::dec << P.X << "," << P.Y;
  std::size_t Opaque = 0;
  for (std::size_t I = 2; I < Argb.size(); ++I) Opaque += (Argb[I] >> 24) == 0xFF;
  EXPECT_EQ(Opaque, 28u * 28u);
}
