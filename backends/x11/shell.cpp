// ShellExecuteA: "open" hands the file or address to xdg-open.
//
// xdg-open gets the text as one argument of an argument vector, never
// through a shell. It is started by a short-lived intermediate process,
// which we wait for at once: xdg-open itself then belongs to init, so no
// zombie is left behind and no SIGCHLD handling is needed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backends/x11/x11.h"
#include "winapi/winapi.h"

extern char** environ;

namespace x11 {

// The shell's small error results.
constexpr int SeFileNotFound = 2;
constexpr int SePathNotFound = 3;
constexpr int SeOutOfMemory = 8;
constexpr int SeNoAssociation = 31;
constexpr int SeStarted = 42;  // anything above 32 means success

static HINSTANCE Result(int Code) {
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(Code));
}

// Runs in the intermediate process, a copy of a program that may have other
// threads: only chdir, posix_spawnp and _exit, none of which takes a lock
// (malloc's, stdio's) another thread may have held at the fork.
[[noreturn]] static void SpawnOpener(const char* File, const char* Directory) {
  if (Directory && *Directory && chdir(Directory) != 0) _exit(SePathNotFound);
  char Program[] = "xdg-open";
  char* Argv[] = {Program, const_cast<char*>(File), nullptr};
  pid_t Pid;
  int Error = posix_spawnp(&Pid, Program, nullptr, nullptr, Argv, environ);
  _exit(Error == 0 ? 0 : Error == ENOENT ? SeNoAssociation : SeOutOfMemory);
}

}  // namespace x11

using namespace x11;

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR lpDirectory,
                               int) {
  if (lpOperation && std::strcmp(lpOperation, "open") != 0) return Result(SeNoAssociation);
  if (!lpFile) return Result(SeFileNotFound);
  if (X11.Dpy) XFlush(X11.Dpy);  // nothing of ours half-written in the child's copy of the buffer
  pid_t Child = fork();
  if (Child < 0) {
    vcl::Warn("cannot start xdg-open for \"%s\": %s", lpFile, std::strerror(errno));
    return Result(SeOutOfMemory);
  }
  if (Child == 0) SpawnOpener(lpFile, lpDirectory);
  int WaitStatus = 0;
  while (waitpid(Child, &WaitStatus, 0) < 0)
    if (errno != EINTR) return Result(SeOutOfMemory);
  int Code = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : SeOutOfMemory;
  if (Code == 0) return Result(SeStarted);
  if (Code == SeNoAssociation)
    vcl::Warn("cannot open \"%s\": xdg-open is not installed", lpFile);
  if (Code == SePathNotFound)
    vcl::Warn("cannot open \"%s\": no directory \"%s\"", lpFile, lpDirectory);
  return Result(Code);
}
