# The user cancels the journal-record hook (the system then posts
# WM_CANCELJOURNAL to the thread that installed it) while the program's
# thread is in a loop of the system's own: a window drag. The low-level hook
# takes over, says so, and is the one hook of ours left installed (counted
# from Wine's hook trace); the readout follows movements over another
# program's window, which under Wine only the low-level hook sees.
#   test-journal-cancel.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene flat
PROGRAM_WINEDEBUG=-all,+hook start_program "$1"
x=800 y=600

# Hooks of ours still installed: those Wine made for the program minus
# those it removed.
hooks_left() {
  local set removed
  set=$(grep -o 'NtUserSetWindowsHookEx WH_\(JOURNALRECORD\|MOUSE_LL\) .* -> 0x[0-9a-f]*' \
    "$WORK/program.err" | sed 's/.* -> //' | sort -u)
  removed=$(grep -o 'unhook_windows_hook 0x[0-9a-f]*' "$WORK/program.err" | sed 's/.* //' | sort -u)
  comm -23 <(echo "$set") <(echo "$removed") | grep -c . || true
}
grep -q 'SetWindowsHookEx WH_JOURNALRECORD' "$WORK/program.err" ||
  fail "the program did not install a journal-record hook"

# The drag: the caption held and moved, the system's move loop running.
xdotool mousemove $((W_window_left + 30)) $((W_window_top + 8)) mousedown 1 \
  mousemove $((W_window_left + 40)) $((W_window_top + 60))
sleep 1
"$WINE" "$WINEPROBE" cancel-journal Tavelo || fail "winprobe found no main window"
sleep 1
xdotool mousemove $((W_window_left + 30)) $((W_window_top + 300)) mouseup 1
wait_for 5 eval 'probe Tavelo && [ "$W_window_top" -ge 300 ]' || fail "the main window was not dragged"

"$WINE" "$WINEPROBE" move $x $y $((x + 1)) $y 2 50 >/dev/null || fail "SendInput failed"
readout_settles $((x + 1)) $y 15 ||
  fail "after the cancel the readout is '$shown' over another program's window, the screen has '$expected'"
program_said | grep -q "journal-record hook was cancelled.*low-level hook" ||
  fail "the program did not say that the low-level hook took over: $(program_said)"
left=$(hooks_left)
[ "$left" = 1 ] || fail "$left hooks of the program are installed after the cancel, not 1"
echo "ok: the low-level hook took over from the journal hook cancelled during a drag ($shown)"
