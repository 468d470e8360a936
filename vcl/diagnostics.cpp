#include "vcl/diagnostics.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vcl/backend.h"
#include "vcl/library.h"

namespace {

std::string Formatted(const char* Format, va_list Args) {
  va_list Measure;
  va_copy(Measure, Args);
  int Length = std::vsnprintf(nullptr, 0, Format, Measure);
  va_end(Measure);
  // A format the C library cannot expand still says what was meant.
  if (Length < 0) return Format;
  std::string Text(static_cast<std::size_t>(Length), '\0');
  std::vsnprintf(Text.data(), Text.size() + 1, Format, Args);
  return Text;
}

void Report(const std::string& Message) { backend::WriteReport("tavelo: " + Message + "\n"); }

}  // namespace

std::string vcl::Format(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Text = Formatted(Format, Args);
  va_end(Args);
  return Text;
}

bool vcl::AlertsShown() { return !isatty(STDERR_FILENO); }

void vcl::Warn(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Message = Formatted(Format, Args);
  va_end(Args);
  Report(Message);
}

void vcl::Alert(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Message = Formatted(Format, Args);
  va_end(Args);
  Report(Message);
  if (AlertsShown()) backend::ShowAlert(Message);
}

// A fault met while ending (the message window's own connection failing, an
// X error from the hook's removal) ends the process at once: one report only.
void vcl::Fatal(const char* Format, ...) {
  if (Library.FatalEnding) backend::EndProgram("");
  Library.FatalEnding = true;
  va_list Args;
  va_start(Args, Format);
  std::string Message = Formatted(Format, Args);
  va_end(Args);
  Report(Message);
  backend::EndProgram(AlertsShown() ? Message : std::string());
}
