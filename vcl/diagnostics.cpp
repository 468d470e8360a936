#include "vcl/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vcl/backend.h"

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

}  // namespace

std::string vcl::Format(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Text = Formatted(Format, Args);
  va_end(Args);
  return Text;
}

void vcl::Warn(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Message = Formatted(Format, Args);
  va_end(Args);
  backend::ReportProblem(Message);
}

void vcl::Fatal(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  std::string Message = Formatted(Format, Args);
  va_end(Args);
  backend::ReportFatal(Message);
}
