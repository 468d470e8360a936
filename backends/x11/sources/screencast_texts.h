// Every line the screen cast shows a person, in one place: what the policy
// (screencast_sharing) alerts and warns, what the portal, the streams and
// the source say went wrong. The headless unit tests compare against their
// own copies, so a change here is a change a person sees.
#pragma once

#include <cstddef>
#include <string>

namespace screencast::text {

// Must stay defined above AddedLost, which is built from it during static initialisation: within a
// file these strings are set up in the order they are written.
inline const std::string StartAgain = "start Tavelo again to measure";

// The sharing's life.
inline const std::string Stopped =
    "screen sharing was stopped on the desktop: the readout keeps its last value; start Tavelo again to measure "
    "again";
// Why lands in brackets in mid-sentence, so it must be a fragment without a capital or full stop.
// With DisplayChanged: "screen sharing ended (the display changed) and could not be resumed: start
// Tavelo again to measure".
inline std::string NotResumed(const std::string& Why) {
  return "screen sharing ended (" + Why + ") and could not be resumed: " + StartAgain;
}
inline std::string Ended(const std::string& Why) { return "screen sharing ended (" + Why + "): " + StartAgain; }
inline const std::string DisplayChanged = "the display changed";
inline const std::string MonitorResized = "a monitor's size changed";
inline const std::string NotMonitors =
    "the shared screen is not a whole monitor (a workspace, region or virtual screen has no place on the desktop to "
    "measure): share whole monitors in the dialog that follows";
inline const std::string MonitorRemoved =
    "a shared monitor was removed, and the desktop ended the screen sharing with it: Tavelo shares the remaining "
    "monitors again (the desktop may ask in its dialog)";
// Empty Names leaves out the brackets and the space before them. With "DP-1" the line begins "a
// monitor was added (DP-1): share it too"; several names must come already joined.
inline std::string MonitorAdded(const std::string& Names) {
  return "a monitor was added" + (Names.empty() ? "" : " (" + Names + ")") +
         ": share it too in the screen-sharing dialog to measure on it (until then Tavelo measures on the monitors "
         "shared before)";
}
// Why stands between a colon and a semicolon. With AddedClosed: "the monitor added is not
// measured: the desktop closed the dialog's session; the monitors shared before still are".
inline std::string AddedNotMeasured(const std::string& Why) {
  return "the monitor added is not measured: " + Why + "; the monitors shared before still are";
}
inline const std::string AddedNotMonitors = "what was shared is not whole monitors";
inline const std::string AddedClosed = "the desktop closed the dialog's session";
inline const std::string AddedLost = "the new screen sharing was lost before it started: " + StartAgain;
// The portal's lines end in what to do after a failed start; where the
// sharing goes on, the cause alone is said.
inline const char* const Advice[] = {": start Tavelo again", "; start Tavelo again"};
// Only the limit is passed in, never the permission's own text, so the line cannot show it.
inline std::string TokenNotKept(std::size_t MostLength) {
  return "the desktop's screen-sharing permission cannot be kept (it is not one line of at most " +
         std::to_string(MostLength) + " printable characters): the dialog will ask again next time";
}

// The second sharing, for the pixels.
inline const std::string NoPermissionKept =
    "the desktop kept no permission from the screen-sharing dialog: share the same monitors once more (Tavelo reads "
    "their pixels through a second sharing without the pointer)";
// Started picks the verb: true for a sharing that ran and ended, false for one that never ran. The
// first literal is made a std::string because two plain char pointers cannot be added.
inline std::string PixelsFallBack(bool Started, const std::string& Why) {
  return std::string("the second screen sharing, for the pixels, ") + (Started ? "ended" : "did not start") +
         ": the first one's pixels are read instead, which some desktops (GNOME 48 with several monitors) send late "
         "or never (" +
         Why + ")";
}
// "It" is the second sharing, the subject of PixelsFallBack, whose closing brackets this cause
// fits. The two causes below are worded the same way.
inline const std::string PixelsOtherMonitors = "it showed other monitors than the first";
inline const std::string PixelsStopped = "it was stopped";
// Causes can nest: with PipeWireLost("reset") as Why this reads "its stream failed: lost the
// connection to PipeWire: reset".
inline std::string PixelsStreamFailed(const std::string& Why) { return "its stream failed: " + Why; }

// The streams.
inline std::string SlowStart(int Seconds) {
  // The number is passed in so that the wording need not change with the limit; with
  // SlowStartSeconds it reads "after 5 seconds".
  return "the screen cast has not started after " + std::to_string(Seconds) +
         " seconds; measuring begins once it does";
}
// Reported when the raw video format does not parse or its byte order is not BGRx, BGRA, RGBx or
// RGBA. It ends all the session's streams, not just the one concerned.
inline const std::string UnreadableFormat = "the screen cast offered a pixel format Tavelo cannot read";
// Error may be null, and appending a null pointer to a std::string is undefined, hence the
// substitute text.
inline std::string StreamFailed(const char* Error) {
  return std::string("the screen cast failed: ") + (Error ? Error : "no reason given");
}
// Why is PipeWire's own message, or the system's text for the error number when there is none.
// Errors on objects other than the core do not lead here.
inline std::string PipeWireLost(const std::string& Why) { return "lost the connection to PipeWire: " + Why; }
// This and NoStreamConnection come up only after the registry has been listed, so they arrive
// through OnEnded during a Dispatch, when Connect has already returned true.
inline const std::string NoStream = "could not make a PipeWire stream";
inline const std::string NoStreamConnection = "could not connect to the screen cast's PipeWire stream";
// From here to NoRegistry the failures happen inside Connect: OnEnded is called with the line
// first, then Connect returns false.
inline const std::string NoLoop = "could not make a PipeWire loop";
inline const std::string NoContext = "could not make a PipeWire context";
inline std::string NoPipeWire(const std::string& Why) {
  return "could not connect to PipeWire through the portal (" + Why + ")";
}
inline const std::string NoRegistry = "could not list PipeWire's objects";

// The monitors.
inline std::string PrimaryNotShared(const std::string& Named) {
  return "the primary monitor set in the display settings (" + Named +
         ") is not among the shared ones: the monitor at the desktop's top-left corner counts as the primary; share "
         "the primary too to measure on it";
}

// The portal.
inline std::string BusFailed(const std::string& Why) {
  // Holds the second entry of Advice, with words after it. If the wording changes in one place
  // only, the two no longer match.
  return "the session bus connection failed (" + Why + "); start Tavelo again to measure";
}
inline std::string AskFailed(const std::string& Method, const std::string& Why) {
  return "could not ask the screen-cast portal (" + Method + ": " + Why + ")";
}
inline std::string NoBus(const std::string& Why) {
  return "no session bus to reach the screen-cast portal (" + Why +
         "): run Tavelo inside the desktop session, or log into an X11 session";
}
inline std::string NoName(const std::string& Why) { return "the session bus gave no name (" + Why + ")"; }
inline std::string NotSubscribed(const std::string& Why) {
  return "could not subscribe to the screen-cast portal's answers on the session bus (" + Why + ")";
}
// For a failure with no cause to give. It repeats the start of NotSubscribed without the brackets,
// so the two should be reworded together.
inline const std::string NotSubscribedPlain =
    "could not subscribe to the screen-cast portal's answers on the session bus";
inline const std::string NoRequest = "the screen-cast portal answered without a request";
inline const std::string OutOfMemory = "out of memory asking the screen-cast portal";
inline std::string NoPortal(const std::string& Name) {
  return "no screen-cast portal answers on this Wayland session (" + Name +
         "): install xdg-desktop-portal with the desktop's back end (GNOME: xdg-desktop-portal-gnome, KDE: "
         "xdg-desktop-portal-kde), or log into an X11 session";
}
// An empty Text drops its colon as well: Name "Failed" alone gives "(Failed)", and with Text
// "busy" it gives "(Failed: busy)".
inline std::string Refused(const std::string& Name, const std::string& Text) {
  return "the screen-cast portal refused a request (" + Name + (Text.empty() ? "" : ": " + Text) +
         "); start Tavelo again, or log into an X11 session";
}
inline const std::string NoCursorModes =
    "the screen-cast portal gave no cursor modes: it is too old to report the pointer's position";
inline const std::string NoPointerPosition =
    "this desktop's screen cast gives no pointer position (as on wlroots compositors such as sway): log into a "
    "GNOME, KDE Plasma or X11 session to measure";
// The first entry of Advice stands inside this line, not at its end, so a search for it must look
// through the whole text. NoMonitorShared is the same.
inline const std::string Cancelled =
    "screen sharing was not allowed (the dialog was cancelled): start Tavelo again and share a screen to measure";
inline std::string NotShared(unsigned Code) {
  return "the screen-cast portal could not share the screen (answer " + std::to_string(Code) +
         "): start Tavelo again, or log into an X11 session";
}
inline const std::string NoSession = "the screen-cast portal made no session";
inline const std::string NoMonitorShared =
    "the screen-cast portal shared no monitor: start Tavelo again and choose a screen";
inline const std::string NoRemote = "the screen-cast portal gave no PipeWire connection";
inline std::string RemoteNotKept(const std::string& Why) {
  return "could not keep the PipeWire connection (" + Why + ")";
}

// The permission on disk.
inline std::string TokenNotSaved(const std::string& Why) {
  // Takes the causes below as Why. With NotWritten("a", "disk full"): "could not keep the
  // screen-sharing permission: could not write a (disk full); the dialog will ask again next
  // time".
  return "could not keep the screen-sharing permission: " + Why + "; the dialog will ask again next time";
}
inline const std::string NoHome = "there is no home folder ($HOME and $XDG_STATE_HOME are not set)";
inline std::string FolderNotMade(const std::string& Folder, const std::string& Why) {
  return "could not make the folder " + Folder + " (" + Why + ")";
}
// Names the folder, for when no single file can be blamed; NotWritten names the file.
inline std::string NotWrittenIn(const std::string& Folder, const std::string& Why) {
  return "could not write in " + Folder + " (" + Why + ")";
}
inline std::string NotWritten(const std::string& File, const std::string& Why) {
  return "could not write " + File + " (" + Why + ")";
}

}  // namespace screencast::text
