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

struct TStep {
  TEvent Event;
  std::vector<TAction> Actions;
};

TEvent Ev(E Kind, long long AtMs, TSession S = Ptr, std::string Text = "") {
  TEvent V{Kind, Ptr, 0, "", 0, 0, false, false, 0};
  V.Now = AtMs * Ms;
  V.Session = S;
  V.Text = std::move(Text);
  return V;
}
TEvent Answer(long long AtMs, TSession S, int Streams, std::string Token, bool Matched = true) {
  TEvent V = Ev(E::Answered, AtMs, S, std::move(Token));
  V.Streams = Streams;
  V.Monitors = Streams;
  V.Matched = Matched;
  return V;
}
TEvent Outputs(long long AtMs, int Monitors) {
  TEvent V = Ev(E::OutputsChanged, AtMs);
  V.Monitors = Monitors;
  return V;
}
TEvent Tick(long long AtMs, bool Waiting = false) {
  TEvent V = Ev(E::Tick, AtMs);
  V.Waiting = Waiting;
  return V;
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
TEvent StreamGone(long long AtMs, TSession S, int Stream) {
  TEvent V = Ev(E::StreamGone, AtMs, S);
  V.Streams = Stream;
  return V;
}
TAction Drop(int Stream) {
  TAction D = Act(A::Drop);
  D.Stream = Stream;
  return D;
}

// A first session of one monitor, streaming from 100 ms on.
std::vector<TStep> OneMonitor() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Answer(50, Ptr, 1, Token2), {Act(A::SaveToken, Ptr, Token2)}},
          {Ev(E::FirstFrame, 100), {}}};
}
// Two monitors in one session whose streams send frames (KDE), streaming
// from 100 ms on.
std::vector<TStep> TwoMonitorsOneSession() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Answer(50, Ptr, 2, Token2), {Act(A::SaveToken, Ptr, Token2)}},
          {Tick(60), {}},
          {Ev(E::FirstFrame, 100), {}}};
}
// Two monitors whose streams starve (mutter 48): the pixel session matched,
// streaming from 1700 ms on.
std::vector<TStep> TwoMonitors() {
  return {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
          {Answer(50, Ptr, 2, Token2), {Act(A::SaveToken, Ptr, Token2)}},
          {Starving(60, 0), {}},
          {Starving(1560, 15), {Act(A::Begin, Pix, Token2)}},
          {Answer(1650, Pix, 2, ""), {Act(A::KeepFrames, Ptr, "", false)}},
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
      {Answer(5400, Ptr, 1, Token1), {Act(A::SaveToken, Ptr, Token1)}},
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
      {Answer(5300, Ptr, 2, ""), {}},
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
      {Answer(9000, Add, 2, Token1), {Act(A::SaveToken, Ptr, Token1), Act(A::End), Act(A::Adopt, Add)}},
      {Answer(9001, Ptr, 2, Token1), {}},
      {Ev(E::FirstFrame, 9100), {}},
      {Outputs(9500, 2), {Act(A::Remap)}}},
     true},
    {"a_monitor_added_is_named",
     OneMonitor(),
     {{[] { TEvent V = Outputs(5000, 2); V.Text = "MetaVendor, 1280x1024 at 1920,0"; return V; }(),
       {Act(A::Remap),
        Act(A::Alert, Ptr,
            "a monitor was added (MetaVendor, 1280x1024 at 1920,0): share it too in the screen-sharing dialog to "
            "measure on it (until then Tavelo measures on the monitors shared before)"),
        Act(A::Begin, Add)}}},
     true},
    {"a_monitor_added_with_two_sessions_replaces_both",
     TwoMonitors(),
     {{Outputs(5000, 3), {Act(A::Remap), Act(A::Alert, Ptr, MonitorAdded), Act(A::Begin, Add)}},
      {Answer(9000, Add, 3, ""), {Act(A::End, Pix), Act(A::End), Act(A::Adopt, Add)}},
      {Answer(9001, Ptr, 3, ""), {}}},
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
      {Answer(7000, Add, 2, ""), {}}},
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
      {[] { TEvent V = Answer(50, Ptr, 1, ""); V.Monitors = 2; return V; }(), {}},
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
      {Answer(30000, Ptr, 1, ""), {}},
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
      {Answer(30000, Ptr, 1, ""), {}},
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
      {Answer(65000, Ptr, 1, Token1), {Act(A::SaveToken, Ptr, Token1)}},
      {Tick(74000), {}},
      {Ev(E::FirstFrame, 74500), {}},
      {Tick(90000), {}}},
     true},
    {"resume_with_no_frame_from_the_answer_on_is_reported",
     OneMonitor(),
     {{Ev(E::Resized, 5000), {Act(A::End), Act(A::Begin, Ptr, Token2)}},
      {Answer(30000, Ptr, 1, ""), {}},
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
      {Answer(3000, Ptr, 1, Token2), {Act(A::SaveToken, Ptr, Token2)}}},
     true},
    // The permission.
    {"token_rejected_is_deleted_and_the_dialog_asks",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Ev(E::TokenRejected, 20), {Act(A::DeleteToken)}},
      {Answer(4000, Ptr, 1, Token2), {Act(A::SaveToken, Ptr, Token2)}}},
     true},
    {"an_opaque_token_is_kept_and_sent",
     {},
     {{Ev(E::Start, 0, Ptr, Opaque), {Act(A::Begin, Ptr, Opaque)}},
      {Answer(50, Ptr, 2, "kde:screencast/77"), {Act(A::SaveToken, Ptr, "kde:screencast/77")}},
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
      {Answer(50, Ptr, 2, std::string(600, 'x')),
       {Act(A::Alert, Ptr,
            "the desktop's screen-sharing permission cannot be kept (it is not one line of at most 512 printable "
            "characters): the dialog will ask again next time")}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Answer(1600, Pix, 2, std::string(600, 'y')), {Act(A::KeepFrames, Ptr, "", false)}}},
     true,
     true},
    {"the_second_session_without_a_token_deletes_nothing",
     TwoMonitors(),
     {{Ev(E::Resized, 5000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Token2)}}},
     false},
    {"the_second_sessions_newer_token_wins",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, Token2), {Act(A::SaveToken, Ptr, Token2)}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token2)}},
      {Answer(1600, Pix, 2, Opaque), {Act(A::SaveToken, Ptr, Opaque), Act(A::KeepFrames, Ptr, "", false)}},
      {Ev(E::FirstFrame, 1650), {}},
      {Ev(E::Resized, 5000), {Act(A::End, Pix), Act(A::End), Act(A::Begin, Ptr, Opaque)}}},
     false},
    {"no_permission_kept_says_why_a_second_dialog_comes",
     {},
     {{Ev(E::Start, 0), {Act(A::Begin)}},
      {Answer(7000, Ptr, 2, ""), {}},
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
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Ev(E::Failed, 90, Pix, "screen sharing was not allowed"),
       {Act(A::End, Pix), Act(A::Warn, Ptr, PixelsWarning("did not start", "screen sharing was not allowed"))}}},
     true},
    {"pixel_session_showing_other_monitors",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 0), {}},
      {Starving(1560, 19), {Act(A::Begin, Pix, Token1)}},
      {Answer(90, Pix, 2, "", false),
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
      {Answer(50, Ptr, 2, ""), {}},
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
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 0), {}},
      {Starving(3000, 9), {}}},
     true},
    {"frames_awaited_long_with_none_coming_takes_the_pixel_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Ev(E::Movement, 6000), {}},
      {Starving(6010, 0), {}},
      {Starving(7600, 1), {}},
      {Starving(9010, 1), {Act(A::Begin, Pix, Token1)}}},
     true},
    {"starving_later_during_movements",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Ev(E::Movement, 6000), {}},
      {Starving(6010, 40), {}},
      {Starving(7400, 60), {}},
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
      {Starving(300, 28), {}},
      {Starving(310, 29), {Act(A::Begin, Pix, Token1)}},
      {Starving(320, 40), {}}},
     true},
    {"a_burst_of_pointer_only_buffers_before_the_first_frame_is_no_reason",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 0), {}},
      {Starving(400, 20), {}},
      {Starving(800, 23), {}},
      {Ev(E::FirstFrame, 900), {}},
      {Tick(1000), {}},
      {Tick(3000), {}}},
     true},
    {"starving_counted_since_frames_were_first_awaited",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Starving(60, 0), {}},
      {Starving(1600, 9), {}},
      {Starving(3000, 10), {Act(A::Begin, Pix, Token1)}}},
     true},
    {"pointer_only_buffers_while_the_pointer_rests_on_frames_take_the_pixel_session",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
      {Ev(E::FirstFrame, 130), {}},
      {Still(140, 2), {}},
      {Still(400, 20), {}},
      {Still(700, 32), {Act(A::Begin, Pix, Token1)}},
      {Still(900, 60), {}}},
     true},
    {"pointer_only_buffers_of_movements_or_few_at_rest_are_no_starving",
     {},
     {{Ev(E::Start, 0, Ptr, Token1), {Act(A::Begin, Ptr, Token1)}},
      {Answer(50, Ptr, 2, ""), {}},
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
      {Answer(1100, Ptr, 2, ""), {}},
      {Starving(1110, 0), {}},
      {Starving(2610, 19), {Act(A::Begin, Pix, Token2)}},
      {Answer(2700, Pix, 2, ""), {Act(A::KeepFrames, Ptr, "", false)}},
      {Tick(4800), {}},
      {Ev(E::FirstFrame, 4900), {}},
      {Tick(5000), {Act(A::Activate, Pix, "", false)}}},
     true,
     true},
    {"stop_ends_both_sessions",
     TwoMonitors(),
     {{Ev(E::Stop, 5000), {Act(A::End, Pix), Act(A::End)}}, {Ev(E::Closed, 5100), {}}},
     false},
};

void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }

class Sharing : public testing::TestWithParam<TCase> {};

TEST_P(Sharing, EachEventBringsItsActions) {
  const TCase& C = GetParam();
  TSharing S;
  for (std::size_t I = 0; I < C.Before.size(); ++I)
    ASSERT_EQ(S.Handle(C.Before[I].Event), C.Before[I].Actions) << "the story, step " << I;
  for (std::size_t I = 0; I < C.Steps.size(); ++I)
    EXPECT_EQ(S.Handle(C.Steps[I].Event), C.Steps[I].Actions) << "step " << I;
  EXPECT_EQ(S.Measuring(), C.Measuring);
  EXPECT_EQ(S.SeparatePixels(), C.SeparatePixels);
}

INSTANTIATE_TEST_SUITE_P(Stories, Sharing, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// When the adapter must wake the policy: deadlines follow the state.
TEST(SharingDeadline, WakesForWhatIsPending) {
  TSharing S;
  EXPECT_EQ(S.Deadline(), -1);
  for (const TStep& Step : TwoMonitors()) S.Handle(Step.Event);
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
  S.Handle(Answer(50, Ptr, 2, ""));
  S.Handle(Starving(60, 0));
  EXPECT_EQ(S.Deadline(), 60 * Ms + TSharing::StarvingAfterNs);
  S.Handle(Starving(1600, 2));
  EXPECT_EQ(S.Deadline(), 1600 * Ms + TSharing::StarvingRecheckNs) << "a few buffers: asked again soon";
  TSharing P;
  for (const TStep& Step : TwoMonitors()) P.Handle(Step.Event);
  P.Handle(Ev(E::Movement, 2000));
  EXPECT_TRUE(P.Handle(Tick(4100, true)).empty());
  EXPECT_EQ(P.Deadline(), 4100 * Ms + TSharing::PauseRetryNs) << "frames awaited: the pause asked again soon";
}

TEST(SharingDeadline, NoneWhileTheDialogMayShow) {
  TSharing S;
  S.Handle(Ev(E::Start, 0, Ptr, Token1));
  S.Handle(Answer(50, Ptr, 1, ""));
  S.Handle(Ev(E::FirstFrame, 60));
  S.Handle(Ev(E::Resized, 1000));
  EXPECT_EQ(S.Deadline(), -1) << "Start unanswered";
  S.Handle(Answer(90000, Ptr, 1, ""));
  EXPECT_EQ(S.Deadline(), 90000 * Ms + TSharing::FirstFrameWithinNs);
}

}  // namespace
