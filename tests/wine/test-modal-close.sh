# While the About window is open, the main window takes no input: closing it
# (WM_CLOSE, Alt+F4's system command, Close on the taskbar entry) does
# nothing. Closing About and then the main window ends the program with
# status 0.   test-modal-close.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"
open_about

"$WINE" "$WINEPROBE" close Tavelo || fail "winprobe found no main window to close"
sleep 2
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "closing the disabled main window ended the program"
probe About A || fail "closing the disabled main window closed About"
probe Tavelo || fail "closing the disabled main window hid it"

click_at "$A_closebox_x" "$A_closebox_y"
wait_for 10 no_window About || fail "the close box did not close About"
wait_for 5 eval 'probe Tavelo && [ "$W_enabled" = 1 ]' || fail "the main window stayed disabled"
close_main_window_expect_success
echo "ok: the main window ignores Close while About is open; then it closes with status 0"
