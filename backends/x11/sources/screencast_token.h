// The screen-sharing permission the desktop gave, kept between runs as the
// portal's restore token: in $XDG_STATE_HOME/tavelo/restore-token (or
// ~/.local/state/tavelo/), where the platform keeps state, not among the
// program's settings. No PipeWire or D-Bus here, so that the headless build
// tests it.
#pragma once

#include <string>

namespace screencast {

// The token's file; Make creates its folder (mode 0700). Empty without a home.
std::string TokenPath(bool Make);
// The portal's tokens are UUIDs: nothing else is sent.
bool IsUuid(const std::string& Token);
// The kept token; a file holding anything but a UUID is deleted.
std::string ReadToken();
// Keeps a new token (a temporary file only we may read, renamed over the
// old one); anything but a UUID deletes the kept one instead, as a token is
// used up once a session started with it. A failure is said in one line.
void SaveToken(const std::string& Token);
// Deletes the kept token (rejected, or one that restores a refused choice).
void DeleteToken();

}  // namespace screencast
