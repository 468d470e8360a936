// How every layer reports: printf-style messages. This layer words the line
// ("tavelo: <message>") and decides who must see it; the back end only
// delivers (backend::WriteReport, ShowAlert, EndProgram in vcl/backend.h).
// docs/DESIGN.md says which faults are fatal, which are survived, and which
// the user must act on.
#pragma once

#include <string>

namespace vcl {

// printf-style text, whole however long.
std::string Format(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// A fault the program survives: reported on stderr, and the caller carries on.
void Warn(const char* Format, ...) __attribute__((format(printf, 1, 2)));
// A problem the user must act on (no screen-sharing portal, sharing refused
// or ended): reported as Warn does and, when stderr is not a terminal (a
// program started from a desktop menu), also shown in a message window.
// The caller carries on.
void Alert(const char* Format, ...) __attribute__((format(printf, 1, 2)));
// A fault the program cannot survive: reported as Alert does; the hook is
// removed and the process ends with status 1.
[[noreturn]] void Fatal(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Whether a message the user must act on also goes to a message window:
// when stderr is not a terminal, nobody may be reading it.
bool AlertsShown();

}  // namespace vcl
