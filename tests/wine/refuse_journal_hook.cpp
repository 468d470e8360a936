// Linked into a second build of the program: every journal-record hook is
// refused, as on current Windows, so the low-level hook must stand in; and
// tests may remove that hook behind the program's back, as Windows does.
#include "backends/win32/hook.h"

namespace {
const bool Refused = (tavelo_win32::RefuseJournalRecordHooks(), tavelo_win32::AllowTestHookRemoval(), true);
}  // namespace
