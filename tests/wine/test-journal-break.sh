# Ctrl+Break (VK_CANCEL) while the journal-record hook records: the program
# ends the recording and removes the hook, as the hook's documentation asks,
# and follows the pointer with a low-level hook, saying so. (The journal hook
# sees keys for Wine's windows: the readout window has the keyboard.)
#   test-journal-break.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
PROGRAM_WINEDEBUG=-all,+hook start_program "$1"
grep -q 'SetWindowsHookEx WH_JOURNALRECORD' "$WORK/program.err" ||
  fail "the program did not install a journal-record hook"
x_window=$(xdotool search --onlyvisible --name '^Tavelo$' | head -1)
click_at $((W_client_left + 3)) $((W_client_bottom - 3))
xdotool windowfocus "$x_window" 2>/dev/null || true
xdotool key ctrl+Break
wait_for 10 eval 'program_said | grep -q "Ctrl+Break ended the journal-record hook"' ||
  fail "the program did not end its journal hook on Ctrl+Break: $(program_said)"
grep -q 'SetWindowsHookEx WH_MOUSE_LL' "$WORK/program.err" || fail "no low-level hook took over"
# Over another program's window, which under Wine only the low-level hook sees.
point_at 450 420
readout_settles 450 420 15 || fail "after Ctrl+Break the readout is '$shown', the screen has '$expected'"
[ -z "$(program_said | grep -v 'Ctrl+Break ended')" ] || fail "the program reported errors"
echo "ok: Ctrl+Break ended the journal hook; the low-level hook follows the pointer"
