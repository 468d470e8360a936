# The main window as the program starts: where and what kind of window it
# is, its menu, its owner that carries the taskbar entry, the readout's
# first text, and the readout label filling the window as it is resized.
#   test-window.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_program "$1"

what="the main window"
expect W_window_left 252 "$what"
expect W_window_top 119 "$what"
[ $((W_window_right - W_window_left))x$((W_window_bottom - W_window_top)) = 216x85 ] ||
  fail "$what is $((W_window_right - W_window_left))x$((W_window_bottom - W_window_top)), not 216x85"
expect W_toolwindow 1 "$what (a tool window)"
expect W_sizeable 1 "$what (sizeable)"
expect W_topmost 1 "$what (stays on top)"
expect W_sysmenu 1 "$what"
expect W_minimizebox 0 "$what"
expect W_maximizebox 0 "$what"
[ -n "${W_menubar_y-}" ] || fail "$what has no menu bar"
expect W_owner_title Tavelo "the owner of $what"
expect W_owner_visible 1 "the owner of $what (it carries the taskbar entry)"
expect W_owner_toolwindow 0 "the owner of $what (it carries the taskbar entry)"
expect W_owner_has_owner 0 "the owner of $what"

screenshot "$WORK/shot.ppm"
readout=$(ocr_readout "$WORK/shot.ppm")
# No pointer has moved over the program yet: the readout still shows its
# first text, ten question marks. OCR reads this face's question marks as
# 2s mostly; what matters is ten of them and no x of a measurement.
[[ $readout =~ ^[?2]{10}$ ]] || fail "the first readout reads '$readout', not '??????????'"

# The readout label fills the client area and centres its text: resized by
# its frame's corner, the window keeps the text in the middle.
text_centred() {
  screenshot "$WORK/shot.ppm"
  local ink
  ink=$(python3 "$HERE/ink.py" "$WORK/shot.ppm" "$W_client_left" "$W_client_top" \
    "$W_client_right" $((W_client_top + 28)))
  [ "$ink" != none ] || return 1
  local centre=$(((${ink% *} + ${ink#* }) / 2)) middle=$(((W_client_left + W_client_right) / 2))
  [ $((centre - middle)) -ge -2 ] && [ $((centre - middle)) -le 2 ]
}
text_centred || fail "the readout is not centred in the window"
xdotool mousemove $((W_window_right - 2)) $((W_window_bottom - 2)) mousedown 1 \
  mousemove $((W_window_right + 30)) $((W_window_bottom + 10)) \
  mousemove $((W_window_right + 58)) $((W_window_bottom + 28)) mouseup 1
wait_for 5 eval 'probe Tavelo && [ $((W_window_right - W_window_left)) = 276 ]' ||
  fail "the window was not resized by its frame"
wait_for 5 text_centred || fail "the readout is not centred in the resized window"

# Nothing went wrong on the way (a missing icon or font would be reported).
[ ! -s "$WORK/program.err" ] || fail "the program reported errors"
echo "ok: main window"
