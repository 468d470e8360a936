/*
 * Runs the portal handshake as a state machine: FStep names the answer awaited, and each answer
 * moves it on and sends the next call. Begin asks for the portal's properties; OnReply takes from
 * that reply the two bus names that later paths and matches need. The session requests are then
 * answered twice, by a reply carrying the request's path (CheckRequestPath) and by a Response
 * signal (HandleResponse), and the signal is what advances FStep and calls Next. The last call has
 * a reply alone, whose descriptor HandleRemote passes to OnStarted. Errors and a cancelled dialog
 * end in Fail, which closes the connection before reporting.
 */
#include "backends/x11/sources/screencast_portal.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backends/x11/sources/screencast_texts.h"

namespace screencast {

static const char* const Desktop = "org.freedesktop.portal.Desktop";
static const char* const DesktopPath = "/org/freedesktop/portal/desktop";
static const char* const ScreenCast = "org.freedesktop.portal.ScreenCast";

// Cursor modes and persistence, as the portal numbers them; persistence and
// restore tokens came with version 4 of the interface.
static const std::uint32_t CursorHidden = 1;
// Serves both as a bit to test in AvailableCursorModes and as the value sent for cursor_mode.
static const std::uint32_t CursorAsMetadata = 4;
static const std::uint32_t PersistUntilRevoked = 2;
static const std::uint32_t PersistSince = 4;

TPortal::~TPortal() { Close(); }

// May run repeatedly: sd_bus_slot_unref accepts null and returns null, so each slot is dropped
// once. The slots go before the bus because each holds a reference to it and a handler pointing at
// this object.
void TPortal::Close() {
  FCallSlot = sd_bus_slot_unref(FCallSlot);
  FResponseSlot = sd_bus_slot_unref(FResponseSlot);
  FClosedSlot = sd_bus_slot_unref(FClosedSlot);
  // Closing our connection ends the portal session and its streams.
  FBus.Close();
  // A recorded failure survives a later Close, so that Fail still sees it and does not report
  // again.
  if (FStep != TStep::Failed) FStep = TStep::Idle;
}

// Close comes first because it sets Idle. Failed is set before the callback, so a Fail reached
// from inside OnFailed returns at once.
void TPortal::Fail(const std::string& Why) {
  if (FStep == TStep::Failed) return;
  Close();
  FStep = TStep::Failed;
  if (OnFailed) OnFailed(Why);
}

void TPortal::Abandon() { FBus.Abandon(); }

void TPortal::Dispatch() {
  // sd-bus returns errors as negative errno values, hence the sign change for strerror: -104 is
  // looked up as 104.
  if (int R = FBus.Dispatch(); R < 0) Fail(text::BusFailed(std::strerror(-R)));
}

// Null on failure. Callers append arguments only to a real message and may still hand null to
// Call, which turns it into a failure.
sd_bus_message* TPortal::NewCall(const char* Interface, const char* Method) {
  sd_bus_message* M = nullptr;
  if (sd_bus_message_new_method_call(FBus.Get(), &M, Desktop, DesktopPath, Interface, Method) < 0) return nullptr;
  return M;
}

// The portal answers a request on an object named after our connection and a
// token we choose; its Response is subscribed to before the call goes out.
std::string TPortal::NextRequestPath(std::string& Token) {
  // The counter gives each request a path of its own, so a late Response to an earlier one does
  // not match. For sender "1_42" the first path ends in "/request/1_42/tavelo1".
  Token = "tavelo" + std::to_string(++FTokenCount);
  return std::string(DesktopPath) + "/request/" + FSender + "/" + Token;
}

// Takes over the caller's reference to M, null included. One call is awaited at a time: dropping
// the old slot cancels its callback, so a reply overtaken by its own Response is not handled under
// the next step. True means only that the call was queued; its outcome comes to OnReply.
bool TPortal::Call(const char* Method, sd_bus_message* M) {
  FCallSlot = sd_bus_slot_unref(FCallSlot);
  int R = M ? sd_bus_call_async(FBus.Get(), &FCallSlot, M, OnReply, this, 0) : -ENOMEM;
  sd_bus_message_unref(M);
  if (R < 0) {
    Fail(text::AskFailed(Method, std::strerror(-R)));
    return false;
  }
  return true;
}

bool TPortal::Begin(const std::string& RestoreToken, const std::string& ParentWindow) {
  FRestoreToken = RestoreToken;
  FParentWindow = ParentWindow;
  if (int R = FBus.Open(); R < 0) {
    Fail(text::NoBus(std::strerror(-R)));
    return false;
  }
  // Set before sending, since OnReply decides by FStep what a reply means.
  FStep = TStep::Properties;
  sd_bus_message* M = nullptr;
  sd_bus_message_new_method_call(FBus.Get(), &M, Desktop, DesktopPath, "org.freedesktop.DBus.Properties", "GetAll");
  if (M) sd_bus_message_append(M, "s", ScreenCast);
  return Call("the ScreenCast properties", M);
}

// Our unique name as request paths spell it (":1.42" -> "1_42"). Asked
// once the first reply came: the bus's Hello has been answered by then, so
// this does not wait (sd_bus_get_unique_name(3) waits for it otherwise).
bool TPortal::LearnSender() {
  const char* Unique = nullptr;
  int R = sd_bus_get_unique_name(FBus.Get(), &Unique);
  if (R < 0 || !Unique || !*Unique) {
    // A missing or empty name comes without an error code, so EINVAL stands in for the message.
    Fail(text::NoName(std::strerror(R < 0 ? -R : EINVAL)));
    return false;
  }
  FSender = Unique + 1;
  for (char& C : FSender)
    if (C == '.') C = '_';
  return true;
}

// A match the bus could not install leaves us deaf to the portal's answers.
int TPortal::OnMatchInstalled(sd_bus_message* M, void* Self, sd_bus_error*) {
  // Runs for a successful installation too; only an error reply ends the handshake.
  if (sd_bus_message_is_method_error(M, nullptr)) {
    const sd_bus_error* E = sd_bus_message_get_error(M);
    static_cast<TPortal*>(Self)->Fail(text::NotSubscribed(E && E->name ? E->name : "an error"));
  }
  return 0;
}

// Subscribes to a signal sent by the portal itself (its unique name, learnt
// from its first reply: another client could send one on the same path).
// Without waiting: the bus installs the match before it reads the call sent
// after it, so no answer to that call is missed.
bool TPortal::Subscribe(sd_bus_slot** Slot, const std::string& Path, const char* Interface, const char* Member,
                        sd_bus_message_handler_t Handler) {
  *Slot = sd_bus_slot_unref(*Slot);
  // Success here means the match was queued; a refusal by the bus arrives later in
  // OnMatchInstalled. With no portal name known, null matches any sender.
  return sd_bus_match_signal_async(FBus.Get(), Slot, FPortal.empty() ? nullptr : FPortal.c_str(), Path.c_str(), Interface,
                                   Member, Handler, OnMatchInstalled, this) >= 0;
}

// The portal answers a call with the request's path; older portals chose it
// themselves, and then the Response comes on that one.
void TPortal::CheckRequestPath(sd_bus_message* M) {
  const char* Path = nullptr;
  if (sd_bus_message_read(M, "o", &Path) < 0 || !Path) {
    Fail(text::NoRequest);
    return;
  }
  // The usual case: the path predicted in Next is already subscribed to.
  if (FRequestPath == Path) return;
  FRequestPath = Path;
  if (!Subscribe(&FResponseSlot, FRequestPath, "org.freedesktop.portal.Request", "Response", OnResponse))
    Fail(text::NotSubscribedPlain);
}

// Sends the call that FStep names, so callers set the step first. The subscription precedes the
// call, as the Response could otherwise come before anyone listens.
void TPortal::Next() {
  std::string Token;
  std::string Path = NextRequestPath(Token);
  // OpenPipeWireRemote returns its result in the reply itself, so there is no Response to await.
  if (FStep != TStep::OpenRemote) {
    FRequestPath = Path;
    if (!Subscribe(&FResponseSlot, Path, "org.freedesktop.portal.Request", "Response", OnResponse)) {
      Fail(text::NotSubscribedPlain);
      return;
    }
  }
  sd_bus_message* M = nullptr;
  std::uint32_t Mode = 0;
  switch (FStep) {
    case TStep::CreateSession:
      M = NewCall(ScreenCast, "CreateSession");
      if (M) sd_bus_message_append(M, "a{sv}", 2, "handle_token", "s", Token.c_str(), "session_handle_token", "s",
                                   "tavelo");
      Call("CreateSession", M);
      return;
    case TStep::SelectSources:
      M = NewCall(ScreenCast, "SelectSources");
      // The appends below have no null check of their own, so a missing message leaves the switch
      // for the failure at the end.
      if (!M) break;
      sd_bus_message_append(M, "o", FSession.c_str());
      Mode = FPointer == TPointerMode::Metadata ? CursorAsMetadata : CursorHidden;
      // The number after a{sv} must equal the entries that follow: 4 basic ones, 5 with
      // persist_mode, 6 with restore_token. Below interface version 4 both extras are left out,
      // even if a token was given.
      if (FVersion < PersistSince)
        sd_bus_message_append(M, "a{sv}", 4, "handle_token", "s", Token.c_str(), "types", "u", MonitorSource,
                              "multiple", "b", 1, "cursor_mode", "u", Mode);
      else if (FRestoreToken.empty())
        sd_bus_message_append(M, "a{sv}", 5, "handle_token", "s", Token.c_str(), "types", "u", MonitorSource,
                              "multiple", "b", 1, "cursor_mode", "u", Mode, "persist_mode", "u",
                              PersistUntilRevoked);
      else
        sd_bus_message_append(M, "a{sv}", 6, "handle_token", "s", Token.c_str(), "types", "u", MonitorSource,
                              "multiple", "b", 1, "cursor_mode", "u", Mode, "persist_mode", "u",
                              PersistUntilRevoked, "restore_token", "s", FRestoreToken.c_str());
      Call("SelectSources", M);
      return;
    case TStep::Start:
      M = NewCall(ScreenCast, "Start");
      if (M)
        sd_bus_message_append(M, "osa{sv}", FSession.c_str(), FParentWindow.c_str(), 1, "handle_token", "s",
                              Token.c_str());
      Call("Start", M);
      return;
    case TStep::OpenRemote:
      M = NewCall(ScreenCast, "OpenPipeWireRemote");
      // The 0 makes an empty options dictionary, which the signature still requires.
      if (M) sd_bus_message_append(M, "oa{sv}", FSession.c_str(), 0);
      Call("OpenPipeWireRemote", M);
      return;
    default:
      return;
  }
  Fail(text::OutOfMemory);
}

int TPortal::OnReply(sd_bus_message* M, void* Self, sd_bus_error*) {
  TPortal& P = *static_cast<TPortal*>(Self);
  if (sd_bus_message_is_method_error(M, nullptr)) {
    const sd_bus_error* E = sd_bus_message_get_error(M);
    std::string Name = E && E->name ? E->name : "an error";
    std::string Text = E && E->message ? E->message : "";
    // FStep stays at SelectSources, so Next repeats the request with a fresh path. As the token is
    // now empty, a second refusal skips this branch and fails.
    if (P.FStep == TStep::SelectSources && !P.FRestoreToken.empty()) {
      // A kept permission the portal cannot read (another portal's token):
      // ask the user again instead.
      P.FRestoreToken.clear();
      if (P.OnTokenRejected) P.OnTokenRejected();
      P.Next();
      return 0;
    }
    if (P.FStep == TStep::Properties)
      P.Fail(text::NoPortal(Name));
    else
      P.Fail(text::Refused(Name, Text));
    return 0;
  }
  // Both names must be known before HandleProperties calls Next: FPortal filters the signal
  // matches and FSender is part of the request path. LearnSender has already reported its failure
  // when it returns false.
  if (P.FStep == TStep::Properties) {
    if (const char* Sender = sd_bus_message_get_sender(M)) P.FPortal = Sender;
    if (!P.LearnSender()) return 0;
    P.HandleProperties(M);
  } else if (P.FStep == TStep::OpenRemote) {
    P.HandleRemote(M);
  } else {
    // The other calls answer with the request's path; their result comes as its Response.
    P.CheckRequestPath(M);
  }
  return 0;
}

// Reads a{sv} results, calling Each(key, message positioned at the variant).
template <typename F>
static bool ReadResults(sd_bus_message* M, F Each) {
  if (sd_bus_message_enter_container(M, 'a', "{sv}") < 0) return false;
  // Entering returns 0 at the end of the array and a negative value on error; either ends the
  // loop.
  while (sd_bus_message_enter_container(M, 'e', "sv") > 0) {
    const char* Key = nullptr;
    if (sd_bus_message_read(M, "s", &Key) < 0) return false;
    // Each returns false for a variant it left unread. It must then be skipped, because sd-bus
    // refuses to leave a container with unread contents and the next entry could not be entered.
    if (!Each(std::string(Key))) sd_bus_message_skip(M, "v");
    sd_bus_message_exit_container(M);
  }
  sd_bus_message_exit_container(M);
  return true;
}

// A variant of another type is not entered, so it stays unread for ReadResults to skip and Out
// keeps its value.
static bool ReadUint(sd_bus_message* M, std::uint32_t& Out) {
  if (sd_bus_message_enter_container(M, 'v', "u") < 0) return false;
  bool Ok = sd_bus_message_read(M, "u", &Out) >= 0;
  sd_bus_message_exit_container(M);
  return Ok;
}

static bool ReadString(sd_bus_message* M, std::string& Out) {
  const char* Contents = nullptr;
  char Type = 0;
  if (sd_bus_message_peek_type(M, &Type, &Contents) < 0 || Type != 'v' || !Contents) return false;
  // Accepts a plain string or an object path, the two forms a handle can take; the signature's
  // single letter then also serves as the type to read.
  if (std::strcmp(Contents, "s") && std::strcmp(Contents, "o")) return false;
  const char* S = nullptr;
  sd_bus_message_enter_container(M, 'v', Contents);
  sd_bus_message_read_basic(M, Contents[0], &S);
  sd_bus_message_exit_container(M);
  // S points into the message, so the text is copied out before the message goes.
  Out = S ? S : "";
  return true;
}

static bool ReadPair(sd_bus_message* M, int& A, int& B) {
  if (sd_bus_message_enter_container(M, 'v', "(ii)") < 0) return false;
  std::int32_t X = 0, Y = 0;
  bool Ok = sd_bus_message_read(M, "(ii)", &X, &Y) >= 0;
  sd_bus_message_exit_container(M);
  A = X, B = Y;
  return Ok;
}

void TPortal::HandleProperties(sd_bus_message* M) {
  std::uint32_t Modes = 0;
  bool HaveModes = false;
  ReadResults(M, [&](const std::string& Key) {
    // If no version is given FVersion stays 0, which counts as older than 4 and turns persistence
    // off.
    if (Key == "version") return ReadUint(M, FVersion);
    if (Key == "AvailableCursorModes") return HaveModes = ReadUint(M, Modes);
    return false;
  });
  if (!HaveModes) {
    Fail(text::NoCursorModes);
    return;
  }
  // The modes are a bit mask: 7 & 4 is 4 and passes, 3 & 4 is 0 and fails. Hidden mode is
  // requested without this test.
  if (FPointer == TPointerMode::Metadata && !(Modes & CursorAsMetadata)) {
    Fail(text::NoPointerPosition);
    return;
  }
  FStep = TStep::CreateSession;
  Next();
}

// Appends one entry per stream struct. Properties that are absent or of another type leave the
// defaults of TPortalStream.
static bool ReadStreams(sd_bus_message* M, std::vector<TPortalStream>& Out) {
  if (sd_bus_message_enter_container(M, 'v', "a(ua{sv})") < 0) return false;
  if (sd_bus_message_enter_container(M, 'a', "(ua{sv})") < 0) return false;
  while (sd_bus_message_enter_container(M, 'r', "ua{sv}") > 0) {
    TPortalStream S;
    sd_bus_message_read(M, "u", &S.Node);
    ReadResults(M, [&](const std::string& Key) {
        // HasPosition tells a monitor placed at 0,0 from one whose position was not given.
        if (Key == "position") return S.HasPosition = ReadPair(M, S.Geometry.X, S.Geometry.Y);
      if (Key == "size") return ReadPair(M, S.Geometry.Width, S.Geometry.Height);
      if (Key == "source_type") return ReadUint(M, S.SourceType);
      if (Key == "mapping_id") return ReadString(M, S.MappingId);
      return false;
    });
    sd_bus_message_exit_container(M);
    Out.push_back(S);
  }
  // Two levels to leave, the array and then the variant around it, so that ReadResults can close
  // its own entry.
  sd_bus_message_exit_container(M);
  sd_bus_message_exit_container(M);
  return true;
}

int TPortal::OnResponse(sd_bus_message* M, void* Self, sd_bus_error*) {
  static_cast<TPortal*>(Self)->HandleResponse(M);
  return 0;
}

int TPortal::OnClosedSignal(sd_bus_message*, void* Self, sd_bus_error*) {
  TPortal& P = *static_cast<TPortal*>(Self);
  P.FClosedSlot = sd_bus_slot_unref(P.FClosedSlot);
  // Idle is set before the callback. This end is not a failure, so OnFailed is not called for it.
  P.FStep = TStep::Idle;
  if (P.OnClosed) P.OnClosed();
  return 0;
}

void TPortal::HandleResponse(sd_bus_message* M) {
  // An unreadable code counts as 2, neither success (0) nor the user's cancelling (1).
  std::uint32_t Code = 2;
  if (sd_bus_message_read(M, "u", &Code) < 0) Code = 2;
  if (Code == 1) {
    Fail(text::Cancelled);
    return;
  }
  if (Code != 0) {
    Fail(text::NotShared(Code));
    return;
  }
  // Each case stores its results and advances FStep before the shared Next at the end; a Response
  // in any other step is ignored.
  switch (FStep) {
    case TStep::CreateSession: {
      ReadResults(M, [&](const std::string& Key) { return Key == "session_handle" && ReadString(M, FSession); });
      if (FSession.empty()) {
        Fail(text::NoSession);
        return;
      }
      FClosedSlot = sd_bus_slot_unref(FClosedSlot);
      // Watched from here on, so the desktop can end the session even while the dialog is open.
      if (!Subscribe(&FClosedSlot, FSession, "org.freedesktop.portal.Session", "Closed", OnClosedSignal)) {
        Fail(text::NotSubscribedPlain);
        return;
      }
      FStep = TStep::SelectSources;
      break;
    }
    case TStep::SelectSources:
      FStep = TStep::Start;
      break;
    case TStep::Start:
      FStreams.clear();
      ReadResults(M, [&](const std::string& Key) {
        if (Key == "streams") return ReadStreams(M, FStreams);
        // Stored before OnStarted runs, so NewRestoreToken already gives it there. Without one
        // FNewToken is unchanged.
        if (Key == "restore_token") return ReadString(M, FNewToken);
        return false;
      });
      if (FStreams.empty()) {
        Fail(text::NoMonitorShared);
        return;
      }
      FStep = TStep::OpenRemote;
      break;
    default:
      return;
  }
  Next();
}

void TPortal::HandleRemote(sd_bus_message* M) {
  int Fd = -1;
  if (sd_bus_message_read(M, "h", &Fd) < 0 || Fd < 0) {
    Fail(text::NoRemote);
    return;
  }
  // The message closes its descriptor when freed, so a duplicate is needed to outlive it. The 3
  // keeps it clear of the standard streams, and CLOEXEC keeps it out of programs started later.
  int Own = fcntl(Fd, F_DUPFD_CLOEXEC, 3);  // the message keeps its own
  if (Own < 0) {
    Fail(text::RemoteNotKept(std::strerror(errno)));
    return;
  }
  FStep = TStep::Running;
  FResponseSlot = sd_bus_slot_unref(FResponseSlot);
  if (OnStarted) OnStarted(Own, FStreams);
}

}  // namespace screencast
