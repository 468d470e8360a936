// How the component layer reports: printf-style messages handed to the back
// end's ReportProblem and ReportFatal (vcl/backend.h), which print them as
// "tavelo: <message>" and, for a fatal one, end the program with status 1.
// docs/DESIGN.md says which faults are fatal and which are survived.
#pragma once

#include <string>

namespace vcl {

// printf-style text, whole however long: what the back ends hand to
// backend::ReportProblem and ReportFatal themselves.
std::string Format(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// A fault the program survives: reported, and the caller carries on.
void Warn(const char* Format, ...) __attribute__((format(printf, 1, 2)));
// A fault the program cannot survive: reported; the hook is removed and the
// process ends with status 1.
[[noreturn]] void Fatal(const char* Format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vcl
