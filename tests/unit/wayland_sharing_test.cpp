// The screen sharing's life as a table: each case a person's story, each
// step an event and exactly the actions it must bring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/x11/sources/screencast_sharing.h"

using screencast::TAction;
using screencast::TEvent;
using screencast::TSession;
using screencast::TSharing;

namespace {

using E = TEvent::TKind;
using A = TAction::TKind;
constexpr TSession Ptr = TSession::Pointer, Pix = TSession::Pixels, Add = TSession::Added;
constexpr long long Ms = 1000000;

const std::string Token1 = "0e6d1c3a-7a1b-4f7e-9c2d-5b8e0f4a1d22";
const std::string Token2 = "11111111-2222-3333-4444-555555555555";
const std::string Opaque = "kde:screencast/3f9a";

const std::string Stopped =
    "screen sharing was stopped on the desktop: the readout keeps its last value; start Tavelo again to measure "
    "again";
const std::string MonitorAdded =
    "a monitor was added: share it too in the screen-sharing dialog to measure on it (until then Tavelo measures "
    "on the monitors shared before)";
const std::string MonitorRemoved =
    "a shared monitor was removed, and the desktop ended the screen sharing with it: Tavelo shares the remaining "
    "monitors again (the desktop may ask in its dialog)";
std::string NotResumed(const std::string& Why) {
  return "screen sharing ended (" + Why + ") and could not be resumed: start Tavelo again to measure";
}
std::string PixelsWarning(const char* How, const std::string& Why) {
  return std::string("the second screen sharing, for the pixels, ") + How +
         ": the first one's pixels are read instead, which some desktops (GNOME 48 with several monitors) send "
         "late or never (" +
         Why + ")";
}

// One event, or a few that come together (an answer and its streams
// running), and all the actions they bring.
struct TStep {
  TStep(TEvent E, std::vector<TAction> A) : Events{std::move(E)}, Actions(std::move(A)) {}
  TStep(std::vector<TEvent> Es, std::vector<TAction> A) : Events(std::move(Es)), Actions(std::move(A)) {}
  std::vector<TEvent> Events;
  std::vector<TAction> Actions;
};
std::vector<TAction> HandleAll(TSharing& S, const std::vector<TEvent>& Events) {
  std::vector<TAction> All;
  for (const TEvent& V : Events)
    for (TAction& A : S.Handle(V)) All.push_back(std::move(A));
  return All;
}

// An event of any kind, made by its factory; Text is what the kind carries
// as text (the token of Start, the reason of a failure).
TEvent Ev(E Kind, long long AtMs, TSession S = Ptr, std::string Text = "") {
  long long At = AtMs * Ms;
  switch (Kind) {
    case E::Start: return TEvent::Start(At, std::move(Text));
    case E::Stop: return TEvent::Stop(At);
    case E::Answered: return TEvent::Answered(S, At, std::move(Text), 0, 0);
    case E::TokenRejected: return TEvent::TokenRejected(S, At);
    case E::NotMonitors: return TEvent::NotMonitors(S, At);
    case E::Failed: return TEvent::Failed(S, At, std::move(Text));
    case E::Closed: return TEvent::Closed(S, At);
    case E::StreamsGone: return TEvent::StreamsGone(S, At);
    case E::StreamsFailed: return TEvent::StreamsFailed(S, At, std::move(Text));
    case E::Resized: return TEvent::Resized(S, At);
    case E::OutputsChanged: return TEvent::OutputsChanged(At, 0);
    case E::FirstFrame: return TEvent::FirstFrame(At);
    case E::Movement: return TEvent::Movement(At);
    case E::Delivered: return TEvent::Delivered(At);
    case E::NamesRead: return TEvent::NamesRead(At);
    default: ADD_FAILURE() << "no plain event of this kind"; return TEvent::Tick(At, {});
  }
}
TEvent Answer(long long AtMs, TSession S, int Streams, std::string Token, bool Matched = true) {
  return TEvent::Answered(S, AtMs * Ms, std::move(Token), Streams, Streams, Matched);
}
// An answer, and each of its streams streaming with a frame at once (a
// session's connected streams start, and mutter sends their first frames).
std::vector<TEvent> Running(TEvent Answered) {
  std::vector<TEvent> All{Answered};
  bool Connected = Answered.Session != Add && (Answered.Session == Ptr || Answered.Matched);
  for (int I = 0; Connected && I < Answered.Streams; ++I) {
    All.push_back(TEvent::StreamStarted(Answered.Session, Answered.Now, I));
    All.push_back(TEvent::FrameCame(Answered.Session, Answered.Now, I));
  }
  return All;
}
TEvent Outputs(long long AtMs, int Monitors) { return TEvent::OutputsChanged(AtMs * Ms, Monitors); }
// Waiting: the frames a movement (or a session's first frame) needs are not
// there; else they are.
TEvent Tick(long long AtMs, bool Waiting = false) {
  return TEvent::Tick(AtMs * Ms, Waiting ? screencast::TFramesThere{} : screencast::TFramesThere{true, true});
}
// Frames awaited while the first session has sent PointerOnly pointer-only
// buffers so far.
TEvent Starving(long long AtMs, long PointerOnly) {
  TEvent V = Tick(AtMs, true);
  V.PointerOnly = PointerOnly;
  return V;
}
// Frames there, the pointer still, and PointerOnly pointer-only buffers so far.
TEvent Still(long long AtMs, long PointerOnly) {
  TEvent V = Tick(AtMs);
  V.PointerOnly = PointerOnly;
  return V;
}
TAction Act(A Kind, TSession S = Ptr, std::string Text = "", bool Flag = false) {
  return {Kind, S, std::move(Text), Flag};
}
// One stream of several ended while its session goes on, and its drop.
TEvent StreamGone(long long AtMs, TSession S, int Stream) { return TEvent::StreamGone(S, AtMs * Ms, Stream); }
const std::string SlowStart = "the screen cast has not started after 5 seconds; measuring begins once it does";
TEvent Started(long long AtMs, TSession S, int Stream) { return TEvent::StreamStarted(S, AtMs * Ms, Stream); }
TEvent Framed(long long AtMs, TSession S, int Stream) { return TEvent::FrameCame(S, AtMs * Ms, Stream); }
TAction Nudge() { return Act(A::Nudge); }
TAction Drop(int Stream) {
  TAction D = Act(A::Drop);
  D.Stream = Stream;
  return D;
}

// A first session of one monitor, streaming from 100 ms on.
std::vector<TStep> OneMonitor() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Running(Answer(50, Ptr, 1, Token2)), {Act(A::SaveToken, Ptr, Token2)}},
          {Ev(E::FirstFrame, 100), {}}};
}
// Two monitors in one session whose streams send frames (KDE), streaming
// from 100 ms on.
std::vector<TStep> TwoMonitorsOneSession() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Running(Answer(50, Ptr, 2, Token2)), {Act(A::SaveToken, Ptr, Token2)}},
          {Tick(60), {}},
          {Ev(E::FirstFrame, 100), {}}};
}
// Two monitors whose streams starve (mutter 48): the pixel session matched,
// streaming from 1700 ms on.
std::vector<TStep> TwoMonitors() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Running(Answer(50, Ptr, 2, Token2)), {Act(A::SaveToken, Ptr, Token2)}},
          {Starving(60, 0), {}},
          {Starving(1560, 15), {Act(A::Begin, Pix, Token2)}},
          {Running(Answer(1650, Pix, 2, "")), {Act(A::KeepFrames, Ptr, "", false)}},
          {Ev(E::FirstFrame, 1700), {}}};
}

struct TCase {
  const char* Name;
  std::vector<TStep> Before;  // the story so far
  std::vector<TStep> Steps;   // what is tested
  bool Measuring;             // at the end: a session connected (a new one asked for is not yet)
  bool SeparatePixels = false;
};

const TCase Cases[] = {
    // The person's stop.
    {"closed_with_no_display_change_is_final",
     OneMonitor(),
     {{Ev(E::Closed, 5000), {}},
      {Tick(6000), {}},
      {Tick(6500), {Act(A::End), Act(A::Alert, Ptr, Stopped)}},
      {Ev(E::OutputsChanged, 7000), {}},
      {Ev(E::Movement, 7100), {}}},
     false},
    {"stream_whose_producer_went_away_is_final",
     OneMonitor(),
     {{Ev(E::StreamsGone, 5000), {}}, {Tick(6600), {Act(A::End), Act(A::Alert, Ptr, Stopped)}}},
     false},
    {"closed_then_streams_gone_alerts_once",
     OneMonitor(),
     {{Ev(E::Closed, 5000), {}},
      {Ev(E::StreamsGone, 5010), {}},
      {Tick(6600), {Act(A::End), Act(A::Alert, Ptr, Stopped)}},
      {Tick(9000), {}}},
     false},
    {"both_sessions_stopped_alerts_once_without_the_pixels_warning",
     TwoMonitors(),
     {{Ev(E::Closed, 5000, Pix), {}},
      {Ev(E::Closed, 5005, Ptr), {}},
      {Tick(6600), {Act(A::End, Pix), Act(A::End), Act(A::Alert, Ptr, Stopped)}}},
     false},
    // A display change, in either order.
    {"display_change_before_closed_resumes_at_once",
     OneMonitor(),
     {{Ev(E::OutputsChanged, 5000), {Act(A::Remap)}},
      {Ev(E::Closed, 5300), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(5400, Ptr, 1, Token1)), {Act(A::SaveToken, Ptr, Token1)}},
      {Ev(E::FirstFrame, 5500), {}}},
     true},
    {"display_change_after_closed_resumes",
     OneMonitor(),
     {{Ev(E::Closed, 5000), {}},
      {Ev(E::OutputsChanged, 5800), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Tick(7000), {}}},
     false},
    {"display_change_long_before_closed_does_not_count",
     OneMonitor(),
     {{Ev(E::OutputsChanged, 1000), {Act(A::Remap)}},
      {Ev(E::Closed, 5000), {}},
      {Tick(6600), {Act(A::End), Act(A::Alert, Ptr, Stopped)}}},
     false},
    {"stream_resized_resumes",
     OneMonitor(),
     {{Ev(E::Resized, 5000), {Act(A::End), Act(A::Begin, Ptr, Token2)}}},
     false},
    {"display_change_resumes_both_sessions",
     TwoMonitors(),
     {{Ev(E::Closed, 5000, Pix), {}},
      {Ev(E::OutputsChanged, 5100), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(5300, Ptr, 2, "")), {}},
      {Starving(5310, 0), {}},
      {Starving(6810, 30), {Act(A::Begin, Pix, Token2)}}},
     true},
    // Changes that keep the session: mapped again; a monitor added that is
    // not shared is asked for.
    {"outputs_changed_without_an_end_remaps",
     OneMonitor(),
     {{Outputs(5000, 1), {Act(A::Remap)}}, {Tick(9000), {}}},
     true},
    // A monitor added: measuring goes on on the old ones while the dialog
    // shows; the answer replaces the sharing, a refusal leaves it.
    {"a_monitor_added_is_shared_again",
     OneMonitor(),
     {{Outputs(5000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Ev(E::Movement, 6000), {}},
      {Outputs(6500, 2), {Act(A::Remap)}},
      {Running(Answer(9000, Add, 2, Token1)), {Act(A::SaveToken, Ptr, Token1), Act(A::End), Act(A::Adopt, Add)}},
      {Running(Answer(9001, Ptr, 2, Token1)), {}},
      {Ev(E::FirstFrame, 9100), {}},
      {Outputs(9500, 2), {Act(A::Remap)}}},
     true},
    {"a_monitor_added_is_named",
     OneMonitor(),
     {{TEvent::OutputsChanged(5000 * Ms, 2, "MetaVendor, 1280x1024 at 1920,0"),
       {Act(A::Remap),
        Act(A::Alert, Ptr,
            "a monitor was added (MetaVendor, 1280x1024 at 1920,0): share it too in the screen-sharing dialog to "
            "measure on it (until then Tavelo measures on the monitors shared before)"),
        Act(A::Begin, Add)}}},
     true},
    {"a_monitor_added_with_two_sessions_replaces_both",
     TwoMonitors(),
     {{Outputs(5000, 3), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Running(Answer(9000, Add, 3, "")), {Act(A::End, Pix), Act(A::End), Act(A::Adopt, Add)}},
      {Running(Answer(9001, Ptr, 3, "")), {}}},
     true},
    {"a_monitor_added_but_refused_leaves_the_sharing",
     OneMonitor(),
     {{Outputs(5000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Ev(E::Failed, 7000, Add,
          "screen sharing was not allowed (the dialog was cancelled): start Tavelo again and share a screen to "
          "measure"),
       {Act(A::End, Add),
        Act(A::Warn, Ptr,
            "the monitor added is not measured: screen sharing was not allowed (the dialog was cancelled); the "
            "monitors shared before still are")}},
      {Ev(E::Answered, 7100, Add), {}},
      {Outputs(8000, 2), {Act(A::Remap)}},
      {Tick(12000), {}},
      {Outputs(13000, 3), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}}},
     true},
    {"a_monitor_added_but_not_a_monitor_shared",
     OneMonitor(),
     {{Outputs(5000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Ev(E::NotMonitors, 7000, Add),
       {Act(A::End, Add),
        Act(A::Warn, Ptr,
            "the monitor added is not measured: what was shared is not whole monitors; the monitors shared before "
            "still are")}}},
     true},
    {"stop_while_a_monitor_added_is_asked_for",
     OneMonitor(),
     {{Outputs(5000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Ev(E::Stop, 6000), {Act(A::End, Add), Act(A::End)}},
      {Running(Answer(7000, Add, 2, "")), {}}},
     false},
    {"display_change_while_a_monitor_added_is_asked_for_resumes",
     OneMonitor(),
     {{Outputs(5000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Ev(E::Closed, 8000), {}},
      {Outputs(8100, 2), {Act(A::End, Add), Act(A::End), Act(A::Begin, Ptr, Token2)}}},
     false},
    {"a_monitor_left_unshared_by_choice_is_not_asked_for_again",
     {},
     {{Ev(E::Start, 0), {Act(A::Begin)}},
      {Running(TEvent::Answered(Ptr, 50 * Ms, "", 1, 2)), {}},
      {Ev(E::FirstFrame, 100), {}},
      {Outputs(5000, 2), {Act(A::Remap)}},
      {Outputs(6000, 1), {Act(A::Remap)}},
      {Outputs(6100, 2), {Act(A::Remap)}}},
     true},
    {"a_monitor_removed_remaps",
     TwoMonitors(),
     {{Outputs(5000, 1), {Act(A::Remap)}}},
     true,
     true},
    // mutter closes the whole session when a shared monitor goes: resumed,
    // and said once why the dialog may come.
    {"a_shared_monitor_removed_with_the_session_resumes_with_an_alert",
     TwoMonitors(),
     {{Outputs(5000, 1), {Act(A::Remap)}},
      {Ev(E::Closed, 5200),
       {Act(A::End, Pix), Act(A::End), Act(A::Alert, Ptr, MonitorRemoved), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(30000, Ptr, 1, "")), {}},
      {Ev(E::FirstFrame, 30100), {}},
      {Outputs(40000, 1), {Act(A::Remap)}},
      {Ev(E::Closed, 40100), {Act(A::End), Act(A::Begin, Ptr, Token2)}}},
     false},
    // X may show the removal in steps, after the session ended: the step
    // that shows fewer monitors says it, once.
    {"a_shared_monitor_removed_after_the_session_ended_is_said_once",
     TwoMonitors(),
     {{Ev(E::Closed, 5000), {}},
      {Outputs(5200, 2), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Outputs(5300, 1), {Act(A::Alert, Ptr, MonitorRemoved)}},
      {Outputs(5400, 1), {}},
      {Running(Answer(30000, Ptr, 1, "")), {}},
      {Ev(E::FirstFrame, 30100), {}}},
     true},
    // KWin ends an output's stream when the output goes, and KDE's portal
    // keeps the session while it has streams: that monitor is dropped, the
    // other measures on, nothing is asked or said; plugged in again, it is
    // asked for.
    {"a_monitor_removed_with_the_session_kept_is_dropped",
     TwoMonitorsOneSession(),
     {{StreamGone(5000, Ptr, 1), {Drop(1)}},
      {Outputs(5100, 1), {Act(A::Remap)}},
      {Tick(7000), {}},
      {Ev(E::Movement, 7100), {}},
      {Outputs(9000, 2), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}}},
     true},
    {"a_monitor_removed_after_its_stream_went_is_dropped",
     TwoMonitorsOneSession(),
     {{Outputs(5000, 1), {Act(A::Remap)}}, {StreamGone(5100, Ptr, 0), {Drop(0)}}, {Tick(9000), {}}},
     true},
    // mutter's streams end one by one when it closes the session: the first
    // dropped, the last the session's end, decided as ever.
    {"streams_gone_one_by_one_with_a_display_change_resume",
     TwoMonitors(),
     {{StreamGone(4990, Pix, 1), {}},
      {StreamGone(5000, Ptr, 1), {Drop(1)}},
      {Outputs(5050, 1), {Act(A::Remap)}},
      {Ev(E::StreamsGone, 5060),
       {Act(A::End, Pix), Act(A::End), Act(A::Alert, Ptr, MonitorRemoved), Act(A::Begin, Ptr, Token2)}}},
     false},
    {"streams_gone_one_by_one_with_no_display_change_is_final",
     TwoMonitorsOneSession(),
     {{StreamGone(5000, Ptr, 0), {Drop(0)}},
      {Ev(E::StreamsGone, 5001), {}},
      {Tick(6600), {Act(A::End), Act(A::Alert, Ptr, Stopped)}}},
     false},
    // No deadline on the person.
    {"dialog_answered_late_during_a_resume",
     OneMonitor(),
     {{Ev(E::Resized, 5000), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Tick(60000), {}},
      {Running(Answer(65000, Ptr, 1, Token1)), {Act(A::SaveToken, Ptr, Token1)}},
      {Tick(74000), {}},
      {Ev(E::FirstFrame, 74500), {}},
      {Tick(90000), {}}},
     true},
    {"resume_with_no_frame_from_the_answer_on_is_reported",
     OneMonitor(),
     {{Ev(E::Resized, 5000), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(30000, Ptr, 1, "")), {}},
      {Tick(39000), {}},
      {Tick(40001), {Act(A::End), Act(A::Alert, Ptr, NotResumed("a monitor's size changed"))}}},
     false},
    {"resume_refused_says_why_the_first_ended",
     OneMonitor(),
     {{Ev(E::Resized, 5000), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 5100, Ptr, "screen sharing was not allowed"),
       {Act(A::End), Act(A::Alert, Ptr, NotResumed("a monitor's size changed"))}}},
     false},
    // mutter, still reconfiguring its monitors, may fail a resume asked for
    // right after a display change (GNOME 48: answer 2, 12 ms after it):
    // asked again a moment later, as often as resumes are.
    {"resume_failing_while_the_display_changes_is_asked_again",
     OneMonitor(),
     {{Outputs(5000, 1), {Act(A::Remap)}},
      {Ev(E::Closed, 5010), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 5022, Ptr, "the screen-cast portal could not share the screen (answer 2)"), {}},
      {Tick(5400), {}},
      {Tick(5522), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Answer(5600, Ptr, 1, Token1), {Act(A::SaveToken, Ptr, Token1)}},
      {Ev(E::FirstFrame, 5700), {}},
      {Tick(9000), {}}},
     true},
    {"resume_failing_again_and_again_while_the_display_changes_is_reported",
     OneMonitor(),
     {{Outputs(5000, 1), {Act(A::Remap)}},
      {Ev(E::Closed, 5010), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 5022, Ptr, "answer 2"), {}},
      {Tick(5522), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 5530, Ptr, "answer 2"), {}},
      {Tick(6030), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 6040, Ptr, "answer 2"), {}},
      {Tick(6540), {Act(A::End), Act(A::Alert, Ptr, NotResumed("the display changed"))}},
      {Tick(9000), {}}},
     false},
    {"resume_failing_long_after_the_display_change_is_reported",
     OneMonitor(),
     {{Outputs(5000, 1), {Act(A::Remap)}},
      {Ev(E::Closed, 5010), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Ev(E::Failed, 9000, Ptr, "screen sharing was not allowed"),
       {Act(A::End), Act(A::Alert, Ptr, NotResumed("the display changed"))}}},
     false},
    // Failures.
    {"first_dialog_cancelled",
     {},
     {{Ev(E::Start, 0), {Act(A::Begin)}},
      {Ev(E::Failed, 9000, Ptr, "screen sharing was not allowed"),
       {Act(A::End), Act(A::Alert, Ptr, "screen sharing was not allowed")}},
      {Ev(E::Closed, 9100), {}}},
     false},
    {"pipewire_lost_is_the_end",
     OneMonitor(),
     {{Ev(E::StreamsFailed, 5000, Ptr, "lost the connection to PipeWire"),
       {Act(A::End),
        Act(A::Alert, Ptr, "screen sharing ended (lost the connection to PipeWire): start Tavelo again to measure")}}},
     false},
    {"not_monitors_asks_again_without_a_token",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Ev(E::NotMonitors, 50),
       {Act(A::End), Act(A::DeleteToken),
        Act(A::Alert, Ptr,
            "the shared screen is not a whole monitor (a workspace, region or virtual screen has no place on the "
            "desktop to measure): share whole monitors in the dialog that follows"),
        Act(A::Begin)}},
      {Running(Answer(3000, Ptr, 1, Token2)), {Act(A::SaveToken, Ptr, Token2)}}},
     true},
    // The permission.
    {"token_rejected_is_deleted_and_the_dialog_asks",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Ev(E::TokenRejected, 20), {Act(A::DeleteToken)}},
      {Running(Answer(4000, Ptr, 1, Token2)), {Act(A::SaveToken, Ptr, Token2)}}},
     true},
    {"an_opaque_token_is_kept_and_sent",
     {},
     {{Ev(E::Start, 0, Ptr, Opaque), {Act(A::Begin, Ptr, Opaque)}},
      {Running(Answer(50, Ptr, 2, "kde:screencast/77")), {Act(A::SaveToken, Ptr, "kde:screencast/77")}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, "kde:screencast/77")}}},
     true},
    {"an_unusable_kept_token_is_not_sent",
     {},
     {{Ev(E::Start, 0, Ptr, Token1 + "\nmore"), {Act(A::Begin)}}},
     false},
    {"an_oversized_answer_is_said_once_and_the_old_token_stays",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, std::string(600, 'x'))),
       {Act(A::Alert, Ptr,
            "the desktop's screen-sharing permission cannot be kept (it is not one line of at most 512 printable "
            "characters): the dialog will ask again next time")}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Running(Answer(1600, Pix, 2, std::string(600, 'y'))), {Act(A::KeepFrames, Ptr, "", false)}}},
     true,
     true},
    {"the_second_session_without_a_token_deletes_nothing",
     TwoMonitors(),
     {{Ev(E::Resized, 5000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}}},
     false},
    {"the_second_sessions_newer_token_wins",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, Token2)), {Act(A::SaveToken, Ptr, Token2)}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token2)}},
      {Running(Answer(1600, Pix, 2, Opaque)), {Act(A::SaveToken, Ptr, Opaque), Act(A::KeepFrames, Ptr, "", false)}},
      {Ev(E::FirstFrame, 1650), {}},
      {Ev(E::Resized, 5000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Opaque)}}},
     false},
    {"no_permission_kept_says_why_a_second_dialog_comes",
     {},
     {{Ev(E::Start, 0), {Act(A::Begin)}},
      {Running(Answer(7000, Ptr, 2, "")), {}},
      {Starving(7010, 0), {}},
      {Starving(8510, 40),
       {Act(A::Alert, Ptr,
            "the desktop kept no permission from the screen-sharing dialog: share the same monitors once more "
            "(Tavelo reads their pixels through a second sharing without the pointer)"),
        Act(A::Begin, Pix)}}},
     true},
    // The pixel session failing: the first session's frames serve again.
    {"pixel_session_fails_before_it_started",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Ev(E::Failed, 90, Pix, "screen sharing was not allowed"),
       {Act(A::End, Pix), Act(A::Warn, Ptr, PixelsWarning("did not start", "screen sharing was not allowed"))}}},
     true},
    {"pixel_session_showing_other_monitors",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Running(Answer(90, Pix, 2, "", false)),
       {Act(A::End, Pix),
        Act(A::Warn, Ptr, PixelsWarning("did not start", "it showed other monitors than the first"))}}},
     true},
    {"pixel_session_fails_after_it_started",
     TwoMonitors(),
     {{Ev(E::StreamsFailed, 5000, Pix, "the screen cast's stream ended"),
       {Act(A::End, Pix), Act(A::KeepFrames, Ptr, "", true),
        Act(A::Warn, Ptr, PixelsWarning("ended", "its stream failed: the screen cast's stream ended"))}}},
     true},
    {"pixel_session_stopped_alone",
     TwoMonitors(),
     {{Ev(E::Closed, 5000, Pix), {}},
      {Tick(6600),
       {Act(A::End, Pix), Act(A::KeepFrames, Ptr, "", true),
        Act(A::Warn, Ptr, PixelsWarning("ended", "it was stopped"))}},
      {Tick(9000), {}}},
     true},
    // Two sessions only where one starves.
    {"two_monitors_that_send_frames_stay_one_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Starving(60, 0), {}},
      {Tick(120), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Tick(5000), {}},
      {Ev(E::Movement, 6000), {}},
      {Starving(6010, 3), {}},
      {Starving(7600, 9), {}},
      {Tick(7650), {}},
      {Tick(9000), {}}},
     true},
    {"frames_awaited_a_while_with_few_buffers_is_no_starving_yet",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Starving(60, 0), {}},
      {Starving(3000, 9), {}}},
     true},
    {"frames_awaited_long_with_none_coming_takes_the_pixel_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Ev(E::Movement, 6000), {}},
      {Starving(6010, 0), {}},
      {Starving(7600, 1), {}},
      {Starving(9010, 1), {Act(A::Begin, Pix, Token1)}}},
     true},
    {"starving_later_during_movements",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Ev(E::Movement, 6000), {}},
      {Starving(6010, 40), {}},
      {Starving(7400, 51), {}},
      {Starving(7510, 90), {Act(A::Begin, Pix, Token1)}}},
     true},
    // A first frame that does not come while pointer-only buffers do
    // (mutter 48's streams at their start): the pixel session at once,
    // on the buffer that tips it, not after the starving wait.
    {"first_frame_awaited_while_pointer_only_buffers_come_takes_the_pixel_session_at_once",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 5), {}},
      {Starving(300, 16), {}},
      {Starving(310, 17), {Act(A::Begin, Pix, Token1)}},
      {Starving(320, 40), {}}},
     true},
    // A movement over a monitor whose stream has not sent its first frame
    // while the primary's came: the same.
    {"first_frame_of_the_monitor_under_the_pointer_awaited_takes_the_pixel_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Ev(E::FirstFrame, 100), {}},
      {Ev(E::Movement, 200), {}},
      {Starving(210, 30), {}},
      {Starving(500, 41), {}},
      {Starving(520, 42), {Act(A::Begin, Pix, Token1)}}},
     true},
    {"starving_counted_since_frames_were_first_awaited",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Starving(60, 0), {}},
      {Starving(1600, 9), {}},
      {Starving(3000, 10), {Act(A::Begin, Pix, Token1)}}},
     true},
    {"pointer_only_buffers_while_the_pointer_rests_on_frames_take_the_pixel_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Still(140, 2), {}},
      {Still(400, 20), {}},
      {Still(700, 32), {Act(A::Begin, Pix, Token1)}},
      {Still(900, 60), {}}},
     true},
    {"pointer_only_buffers_of_movements_or_few_at_rest_are_no_starving",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Running(Answer(50, Ptr, 2, "")), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Still(140, 0), {}},
      {Ev(E::Movement, 200), {}},
      {Still(210, 5), {}},
      {Ev(E::Movement, 300), {}},
      {Still(310, 14), {}},
      {Still(1000, 20), {}},
      {Still(1900, 23), {}},
      {Still(3500, 29), {}},
      {Still(4000, 38), {}},
      {Starving(4100, 39), {}},
      {Still(4200, 40), {}},
      {Still(5000, 49), {}},
      // A burst once the pointer stopped (mutter 43), and no more.
      {Ev(E::Movement, 6000), {}},
      {Still(6010, 49), {}},
      {Still(6300, 69), {}},
      {Still(7400, 72), {}},
      {Still(9000, 72), {}}},
     true},
    {"one_monitor_is_never_watched",
     OneMonitor(),
     {{Starving(1000, 0), {}}, {Starving(9000, 500), {}}},
     true},
    // The pixel session's pause.
    {"pixels_pause_after_the_pointer_rests_and_run_on_a_movement",
     TwoMonitors(),
     {{Ev(E::Movement, 2000), {}},
      {Tick(3900), {}},
      {Tick(4001), {Act(A::Activate, Pix, "", false)}},
      {Tick(5000), {}},
      {Ev(E::Movement, 5100), {Act(A::Activate, Pix, "", true)}},
      {{TEvent::FrameCame(Pix, 5150 * Ms, 0), TEvent::FrameCame(Pix, 5150 * Ms, 1)}, {}},
      {Ev(E::Movement, 5200), {}},
      {Tick(7201), {Act(A::Activate, Pix, "", false)}}},
     true,
     true},
    {"pixels_run_while_a_movement_waits_for_frames",
     TwoMonitors(),
     {{Ev(E::Movement, 2000), {}},
      {Tick(4500, true), {}},
      {Tick(4600), {Act(A::Activate, Pix, "", false)}}},
     true,
     true},
    {"pixels_run_until_a_resumed_session_shows_a_frame",
     TwoMonitors(),
     {{Ev(E::Resized, 1000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(1100, Ptr, 2, "")), {}},
      {Starving(1110, 0), {}},
      {Starving(2610, 19), {Act(A::Begin, Pix, Token2)}},
      {Running(Answer(2700, Pix, 2, "")), {Act(A::KeepFrames, Ptr, "", false)}},
      {Tick(4800), {}},
      {Ev(E::FirstFrame, 4900), {}},
      {Tick(5000), {Act(A::Activate, Pix, "", false)}}},
     true,
     true},
    {"stop_ends_both_sessions",
     TwoMonitors(),
     {{Ev(E::Stop, 5000), {Act(A::End, Pix), Act(A::End)}}, {Ev(E::Closed, 5100), {}}},
     false},
    {"pixels_pause_once_the_waiting_movement_was_delivered",
     TwoMonitors(),
     {{Ev(E::Movement, 2000), {}},
      {Tick(4500, true), {}},
      {Ev(E::Delivered, 4550), {}},
      {Tick(4600, true), {Act(A::Activate, Pix, "", false)}}},
     true,
     true},
    // A stream's first frame: its own window repainted every 250 ms while
    // a streaming stream has none.
    {"a_stream_without_a_first_frame_is_nudged_until_one_comes",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {{Started(60, Ptr, 0), Started(70, Ptr, 1)}, {}},
      {Ev(E::FirstFrame, 80), {}},
      {Tick(309), {}},
      {Tick(310), {Nudge()}},
      {Tick(320), {Nudge()}},
      {Tick(400), {}},
      {Framed(500, Ptr, 1), {}},
      {Tick(560), {Nudge()}},
      {Framed(600, Ptr, 0), {}},
      {Tick(2000), {}}},
     true},
    {"a_stream_with_its_frame_before_it_streams_is_not_nudged",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 1, ""), {}},
      {{Framed(55, Ptr, 0), Started(60, Ptr, 0)}, {}},
      {Tick(400), {}}},
     true},
    {"the_first_sessions_streams_are_not_nudged_once_the_pixels_come_from_the_second",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {{Started(55, Ptr, 0), Started(55, Ptr, 1)}, {}},
      {Starving(60, 0), {}},
      {Starving(1560, 15), {Act(A::Begin, Pix, Token1), Nudge()}},
      {Running(Answer(1650, Pix, 2, "")), {Act(A::KeepFrames, Ptr, "", false)}},
      {Ev(E::FirstFrame, 1700), {}},
      {Tick(2500), {}}},
     true,
     true},
    {"the_pixel_streams_are_nudged_again_when_they_run_again",
     TwoMonitors(),
     {{Ev(E::Movement, 2000), {}},
      {Tick(4001), {Act(A::Activate, Pix, "", false)}},
      {Tick(4500), {}},
      {Ev(E::Movement, 5100), {Act(A::Activate, Pix, "", true)}},
      {Tick(5349), {}},
      {Tick(5350), {Nudge()}},
      {{Framed(5400, Pix, 0), Framed(5400, Pix, 1)}, {}},
      {Tick(5700), {}}},
     true,
     true},
    // Streams slow to start: said once, 5 s after they connected.
    {"streams_not_all_streaming_after_5_s_are_said_once",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {{Started(100, Ptr, 0), Framed(100, Ptr, 0)}, {}},
      {Ev(E::FirstFrame, 110), {}},
      {Tick(5049), {}},
      {Tick(5050), {Act(A::Warn, Ptr, SlowStart)}},
      {Tick(9000), {}}},
     true},
    {"streams_that_failed_are_not_said_to_be_slow",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 1, ""), {}},
      {Ev(E::StreamsFailed, 1000, Ptr, "lost the connection to PipeWire"),
       {Act(A::End),
        Act(A::Alert, Ptr, "screen sharing ended (lost the connection to PipeWire): start Tavelo again to measure")}},
      {Tick(6000), {}}},
     false},
    {"a_slow_pixel_session_is_said_too",
     TwoMonitors(),
     {{Ev(E::Resized, 3000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Running(Answer(3100, Ptr, 2, "")), {}},
      {Starving(3110, 0), {}},
      {Starving(4610, 19), {Act(A::Begin, Pix, Token2)}},
      {Answer(4700, Pix, 2, ""), {Act(A::KeepFrames, Ptr, "", false)}},
      {Ev(E::FirstFrame, 4800), {}},
      {Ev(E::Movement, 5000), {}},
      {Tick(9699, true), {}},
      {Tick(9700, true), {Act(A::Warn, Ptr, SlowStart)}}},
     true,
     true},
    // A change of X's outputs waits for the desktop's names of its monitors,
    // at most 0.3 s from the first change.
    {"an_outputs_change_waits_for_the_names_at_most_0_3_s",
     OneMonitor(),
     {{TEvent::OutputsChanging(5000 * Ms, true), {}},
      {TEvent::OutputsChanging(5100 * Ms, true), {}},
      {Tick(5299), {}},
      {Tick(5300), {Act(A::ReadOutputs)}},
      {Ev(E::NamesRead, 5400), {}},
      {Tick(5600), {}}},
     true},
    {"names_read_in_time_read_the_outputs_at_once",
     OneMonitor(),
     {{TEvent::OutputsChanging(5000 * Ms, true), {}},
      {Ev(E::NamesRead, 5150), {Act(A::ReadOutputs)}},
      {Tick(5400), {}}},
     true},
    {"outputs_without_names_to_wait_for_are_read_at_once",
     OneMonitor(),
     {{TEvent::OutputsChanging(5000 * Ms, false), {Act(A::ReadOutputs)}}, {Ev(E::NamesRead, 5010), {}}},
     true},
};

void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }

class Sharing : public testing::TestWithParam<TCase> {};

TEST_P(Sharing, EachEventBringsItsActions) {
  const TCase& C = GetParam();
  TSharing S;
  for (std::size_t I = 0; I < C.Before.size(); ++I)
    ASSERT_EQ(HandleAll(S, C.Before[I].Events), C.Before[I].Actions) << "the story, step " << I;
  for (std::size_t I = 0; I < C.Steps.size(); ++I)
    EXPECT_EQ(HandleAll(S, C.Steps[I].Events), C.Steps[I].Actions) << "step " << I;
  EXPECT_EQ(S.Measuring(), C.Measuring);
  EXPECT_EQ(S.SeparatePixels(), C.SeparatePixels);
}

INSTANTIATE_TEST_SUITE_P(Stories, Sharing, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// When the adapter must wake the policy: deadlines follow the state.
TEST(SharingDeadline, WakesForWhatIsPending) {
  TSharing S;
  EXPECT_EQ(S.Deadline(), -1);
  for (const TStep& Step : TwoMonitors()) HandleAll(S, Step.Events);
  EXPECT_EQ(S.Deadline(), 1650 * Ms + TSharing::PixelsLingerNs) << "the pixels' pause";
  S.Handle(Ev(E::Movement, 2000));
  S.Handle(Tick(4001));
  EXPECT_EQ(S.Deadline(), -1) << "paused, nothing pending";
  S.Handle(Ev(E::Closed, 5000));
  EXPECT_EQ(S.Deadline(), 5000 * Ms + TSharing::ChangeWindowNs) << "the decision on the stop";
}

TEST(SharingDeadline, AskedAgainLaterNotEveryRound) {
  TSharing S;
  S.Handle(Ev(E::Start, 0, Ptr, Token1));
  HandleAll(S, Running(Answer(50, Ptr, 2, "")));
  S.Handle(Starving(60, 0));
  EXPECT_EQ(S.Deadline(), 60 * Ms + TSharing::StarvingAfterNs);
  S.Handle(Starving(1600, 2));
  EXPECT_EQ(S.Deadline(), 1600 * Ms + TSharing::StarvingRecheckNs) << "a few buffers: asked again soon";
  TSharing P;
  for (const TStep& Step : TwoMonitors()) HandleAll(P, Step.Events);
  P.Handle(Ev(E::Movement, 2000));
  EXPECT_TRUE(P.Handle(Tick(4100, true)).empty());
  EXPECT_EQ(P.Deadline(), 4100 * Ms + TSharing::PauseRetryNs) << "frames awaited: the pause asked again soon";
}

TEST(SharingDeadline, NoneWhileTheDialogMayShow) {
  TSharing S;
  S.Handle(Ev(E::Start, 0, Ptr, Token1));
  HandleAll(S, Running(Answer(50, Ptr, 1, "")));
  S.Handle(Ev(E::FirstFrame, 60));
  S.Handle(Ev(E::Resized, 1000));
  EXPECT_EQ(S.Deadline(), -1) << "Start unanswered";
  HandleAll(S, Running(Answer(90000, Ptr, 1, "")));
  EXPECT_EQ(S.Deadline(), 90000 * Ms + TSharing::FirstFrameWithinNs);
}

// At most 40 nudges a stream from its start, 250 ms apart, however often
// the loop ticks.
TEST(SharingNudges, FortyAtMostEveryQuarterSecond) {
  TSharing S;
  S.Handle(Ev(E::Start, 0, Ptr, Token1));
  S.Handle(Answer(50, Ptr, 1, ""));
  S.Handle(Started(100, Ptr, 0));
  int Nudges = 0;
  long long LastAt = -1;
  for (long long At = 100; At <= 30000; At += 10)
    for (const TAction& Done : S.Handle(Tick(At)))
      if (Done.Kind == A::Nudge) {
        if (LastAt >= 0) {
          EXPECT_GE(At - LastAt, 250) << "nudge " << Nudges;
        }
        LastAt = At;
        ++Nudges;
      }
  EXPECT_EQ(Nudges, 40);
  EXPECT_EQ(LastAt, 100 + 40 * 250);
}

// The frames gate: a movement goes to the hook once the frames it is
// measured on are there, and only while measuring.
TEST(SharingGate, AMovementWaitsForItsFrames) {
  const screencast::TFramesThere Both{true, true}, NoPrimary{false, true}, NoneUnder{true, false};
  struct TGate {
    const char* Name;
    std::vector<TEvent> Story;
    screencast::TFramesThere Frames;
    bool Deliverable;
  };
  std::vector<TEvent> Streaming{Ev(E::Start, 0, Ptr, Token1), Answer(50, Ptr, 1, ""), Ev(E::FirstFrame, 100)};
  auto With = [&Streaming](std::vector<TEvent> More) {
    std::vector<TEvent> All = Streaming;
    All.insert(All.end(), More.begin(), More.end());
    return All;
  };
  const TGate Gates[] = {
      {"no movement", Streaming, Both, false},
      {"a movement with both frames", With({Ev(E::Movement, 200)}), Both, true},
      {"a movement without the primary's", With({Ev(E::Movement, 200)}), NoPrimary, false},
      {"a movement without the frame under it", With({Ev(E::Movement, 200)}), NoneUnder, false},
      {"a movement delivered", With({Ev(E::Movement, 200), Ev(E::Delivered, 210)}), Both, false},
      {"a newer movement after one delivered",
       With({Ev(E::Movement, 200), Ev(E::Delivered, 210), Ev(E::Movement, 300)}), Both, true},
      {"a movement before the answer", {Ev(E::Start, 0, Ptr, Token1), Ev(E::Movement, 20)}, Both, false},
      {"a movement before a resume", With({Ev(E::Movement, 200), Ev(E::Resized, 300)}), Both, false},
      {"a movement after the person stopped",
       With({Ev(E::Movement, 200), Ev(E::Closed, 300), Tick(1900)}), Both, false},
  };
  for (const TGate& G : Gates) {
    TSharing S;
    for (const TEvent& V : G.Story) S.Handle(V);
    EXPECT_EQ(S.Deliverable(G.Frames), G.Deliverable) << G.Name;
  }
}

TEST(SharingDeadline, WakesForTheNamesAndTheStarts) {
  TSharing S;
  S.Handle(Ev(E::Start, 0, Ptr, Token1));
  S.Handle(Answer(50, Ptr, 1, ""));
  EXPECT_EQ(S.Deadline(), 50 * Ms + screencast::TStreamStarts::SlowStartNs) << "the slow start";
  S.Handle(Started(100, Ptr, 0));
  EXPECT_EQ(S.Deadline(), 100 * Ms + screencast::TStreamStarts::NudgeEveryNs) << "the first nudge";
  S.Handle(Framed(150, Ptr, 0));
  S.Handle(Ev(E::FirstFrame, 150));
  EXPECT_EQ(S.Deadline(), -1);
  S.Handle(TEvent::OutputsChanging(1000 * Ms, true));
  EXPECT_EQ(S.Deadline(), 1000 * Ms + TSharing::NamesWaitNs) << "the names";
}

}  // namespace
