# The user cancels the journal-record hook (the system then posts
# WM_CANCELJOURNAL to the thread that installed it) while the program's
# thread is in a loop of the system's own: a window drag, or the menu bar
# held open. The low-level hook takes over and says so; the readout follows
# movements over another program's window, which under Wine only the
# low-level hook sees; and it is the one hook of ours left: Wine's hook
# trace shows movements over the program's own window calling it and no
# journal hook.   test-journal-cancel.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene flat
x=800 y=600

# Calls of our hooks of kind $1 in Wine's trace after line $2.
hook_calls() { tail -n +"$2" "$WORK/program.err" | grep -c "calling hook .* WH_$1 " || true; }

# The caption held and moved: the system's move loop runs until the release.
hold_drag() {
  xdotool mousemove $((W_window_left + 30)) $((W_window_top + 8)) mousedown 1 \
    mousemove $((W_window_left + 40)) $((W_window_top + 60))
}
end_drag() {
  xdotool mousemove $((W_window_left + 30)) $((W_window_top + 300)) mouseup 1
  wait_for 5 eval 'probe Tavelo && [ "$W_window_top" -ge 300 ]' || fail "the main window was not dragged"
}
# The menu bar's item held: the system's menu loop runs until the release,
# which off the bar chooses nothing.
hold_menu() { xdotool mousemove $((W_client_left + 15)) "$W_menubar_y" mousedown 1; }
end_menu() {
  xdotool mousemove $((W_client_left + 15)) $((W_client_bottom + 200)) mouseup 1
  sleep 1
  no_window About || fail "releasing the menu off the bar opened About"
}

for loop in drag menu; do
  PROGRAM_WINEDEBUG=-all,+hook start_program "$1"
  grep -q 'SetWindowsHookEx WH_JOURNALRECORD' "$WORK/program.err" ||
    fail "the program did not install a journal-record hook"
  hold_$loop
  sleep 1
  "$WINE" "$WINEPROBE" cancel-journal Tavelo || fail "winprobe found no main window"
  sleep 1
  end_$loop

  point_at $x $y
  readout_settles $x $y 15 ||
    fail "$loop: after the cancel the readout is '$shown' over another program's window, the screen has '$expected'"
  program_said | grep -q "journal-record hook was cancelled.*low-level hook" ||
    fail "$loop: the program did not say that the low-level hook took over: $(program_said)"
  probe Tavelo
  mark=$(($(wc -l <"$WORK/program.err") + 1))
  point_at $((W_client_left + 5)) $((W_client_bottom - 5))
  point_at $((W_client_left + 9)) $((W_client_bottom - 3))
  sleep 1
  [ "$(hook_calls MOUSE_LL $mark)" -gt 0 ] || fail "$loop: after the cancel the low-level hook is not called"
  [ "$(hook_calls JOURNALRECORD $mark)" = 0 ] || fail "$loop: after the cancel the journal hook is still installed"
  echo "ok: the low-level hook took over from the journal hook cancelled during a $loop ($shown)"
  # The scene's program keeps Wine's server: only ours ends.
  kill "$PROGRAM_PID"
  wait "$PROGRAM_PID" 2>/dev/null || true
done
