#include "backends/x11/sources/screencast_token.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "vcl/diagnostics.h"

namespace screencast {

// The permission the desktop gave, kept where the platform keeps state, not
// among the program's settings.
std::string TokenPath(bool Make) {
  std::string Dir;
  if (const char* State = std::getenv("XDG_STATE_HOME"); State && *State == '/')
    Dir = State;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Dir = std::string(Home) + "/.local/state";
  else
    return "";
  Dir += "/tavelo";
  if (Make)
    for (std::size_t At = Dir.find('/', 1);; At = Dir.find('/', At + 1)) {
      if (mkdir(Dir.substr(0, At).c_str(), 0700) != 0 && errno != EEXIST) return "";
      if (At == std::string::npos) break;
    }
  return Dir + "/restore-token";
}

// The portal's tokens are UUIDs; anything else in the file is not ours to
// send.
bool IsUuid(const std::string& T) {
  if (T.size() != 36) return false;
  for (std::size_t I = 0; I < T.size(); ++I) {
    bool Dash = I == 8 || I == 13 || I == 18 || I == 23;
    if (Dash ? T[I] != '-' : !std::isxdigit(static_cast<unsigned char>(T[I]))) return false;
  }
  return true;
}

void DeleteToken() {
  std::string Path = TokenPath(false);
  if (!Path.empty()) unlink(Path.c_str());
}

std::string ReadToken() {
  std::string Path = TokenPath(false), Token;
  if (Path.empty()) return "";
  std::ifstream In(Path);
  std::getline(In, Token);
  if (!Token.empty() && !IsUuid(Token)) {
    DeleteToken();
    return "";
  }
  return Token;
}

// Written whole or not at all: a temporary file only we may read (mkstemp
// makes it 0600), renamed over the old one.
void SaveToken(const std::string& Token) {
  if (!IsUuid(Token)) {
    DeleteToken();  // a token is used up once a session started with it
    return;
  }
  if (Token == ReadToken()) return;
  std::string Path = TokenPath(true);
  if (!Path.empty()) {
    std::string Temporary = Path + ".XXXXXX";
    int Fd = mkstemp(Temporary.data());
    if (Fd >= 0) {
      std::string Line = Token + "\n";
      bool Written = write(Fd, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
      if (close(Fd) == 0 && Written && rename(Temporary.c_str(), Path.c_str()) == 0) return;
      unlink(Temporary.c_str());
    }
  }
  vcl::Warn("could not keep the screen-sharing permission in %s: the dialog will ask again next time",
            Path.empty() ? "$XDG_STATE_HOME" : Path.c_str());
}

}  // namespace screencast
