// The screen-sharing permission the desktop gave, kept between runs as the
// portal's restore token: in $XDG_STATE_HOME/tavelo/restore-token (or
// ~/.local/state/tavelo/), where the platform keeps state, not among the
// program's settings. No PipeWire or D-Bus here, so that the headless build
// tests it.
#pragma once

#include <cstddef>
#include <string>

namespace screencast {

// The portal documents the token as an opaque string (xdg-desktop-portal's
// ScreenCast.SelectSources, "restore_token"; 1.20 happens to give UUIDs):
// any form is kept within sane bounds.
constexpr std::size_t MostTokenLength = 512;
// One line of printable ASCII, not empty, at most MostTokenLength long.
bool IsUsableToken(const std::string& Token);

// The token's file; Make creates its folder (mode 0700). Empty without a
// home; Why then says what is missing or failed.
std::string TokenPath(bool Make, std::string* Why = nullptr);
// The kept token; a file holding anything unusable is deleted.
std::string ReadToken();
// Keeps a usable token (a temporary file only we may read, renamed over the
// old one); anything else leaves the kept one. A failure is an alert (the
// dialog will show again) naming the file and why; false then.
bool SaveToken(const std::string& Token);
// Deletes the kept token (rejected, or one that restores a refused choice).
void DeleteToken();

}  // namespace screencast
