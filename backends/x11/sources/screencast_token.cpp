#include "backends/x11/sources/screencast_token.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "backends/x11/sources/screencast_texts.h"
#include "vcl/diagnostics.h"

namespace screencast {

// The permission the desktop gave, kept where the platform keeps state, not
// among the program's settings.
std::string TokenPath(bool Make, std::string* Why) {
  std::string Dir;
  if (const char* State = std::getenv("XDG_STATE_HOME"); State && *State == '/')
    Dir = State;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Dir = std::string(Home) + "/.local/state";
  else {
    if (Why) *Why = text::NoHome;
    return "";
  }
  Dir += "/tavelo";
  if (Make)
    for (std::size_t At = Dir.find('/', 1);; At = Dir.find('/', At + 1)) {
      std::string Part = Dir.substr(0, At);
      if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) {
        if (Why) *Why = text::FolderNotMade(Part, std::strerror(errno));
        return "";
      }
      if (At == std::string::npos) break;
    }
  return Dir + "/restore-token";
}

bool IsUsableToken(const std::string& T) {
  if (T.empty() || T.size() > MostTokenLength) return false;
  for (char C : T)
    if (C < 0x21 || C > 0x7e) return false;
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
  if (!In) return "";
  std::string Rest;
  std::getline(In, Token);
  bool More = static_cast<bool>(std::getline(In, Rest));
  if (!IsUsableToken(Token) || More) {
    DeleteToken();
    return "";
  }
  return Token;
}

// Written whole or not at all: a temporary file only we may read (mkstemp
// makes it 0600), renamed over the old one.
bool SaveToken(const std::string& Token) {
  if (!IsUsableToken(Token)) return false;
  if (Token == ReadToken()) return true;
  std::string Why;
  std::string Path = TokenPath(true, &Why);
  if (!Path.empty()) {
    std::string Temporary = Path + ".XXXXXX";
    int Fd = mkstemp(Temporary.data());
    if (Fd < 0) {
      Why = text::NotWrittenIn(Path.substr(0, Path.rfind('/')), std::strerror(errno));
    } else {
      std::string Line = Token + "\n";
      bool Written = write(Fd, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
      int WriteError = errno;
      if (close(Fd) == 0 && Written && rename(Temporary.c_str(), Path.c_str()) == 0) return true;
      Why = text::NotWritten(Path, std::strerror(Written ? errno : WriteError));
      unlink(Temporary.c_str());
    }
  }
  vcl::Alert("%s", text::TokenNotSaved(Why).c_str());
  return false;
}

}  // namespace screencast
