# At every screen density the main window keeps its stored layout: its
# client area is the one stored for 96 DPI, scaled, and the readout is read
# in full there.   test-scale.sh TAVELO.EXE
source "$(dirname "$0")/lib.sh"
start_display
table=
for dpi in 96 144 192; do
  set_prefix_dpi "$dpi"
  start_program "$1"
  w=$((W_client_right - W_client_left)) h=$((W_client_bottom - W_client_top))
  table+="$dpi dpi: client ${w}x$h"$'\n'
  if [ "$dpi" = 96 ]; then
    # The stored size is the outer one: at 96 DPI the window is that size.
    [ $((W_window_right - W_window_left))x$((W_window_bottom - W_window_top)) = 216x85 ] ||
      fail "at 96 DPI the window is not the stored 216x85"
    stored_w=$w stored_h=$h
  else
    want_w=$(((stored_w * dpi + 48) / 96)) want_h=$(((stored_h * dpi + 48) / 96))
    within() { [ $(($1 - $2)) -ge -2 ] && [ $(($1 - $2)) -le 2 ]; }
    within "$w" "$want_w" && within "$h" "$want_h" ||
      fail "at $dpi DPI the client area is ${w}x$h, not the stored ${stored_w}x$stored_h scaled (${want_w}x$want_h)"
  fi
  # The readout in full: OCR reads the right figures, and white is left
  # below the text (a clipped text would run into the client's last row).
  point_at $((W_client_left + 3)) $((W_client_bottom - 3))
  expect_readout_matches_screen $((W_client_left + 3)) $((W_client_bottom - 3))
  rows=$(python3 "$HERE/ink.py" "$WORK/shot.ppm" $((W_client_left + 8)) "$W_client_top" \
    $((W_client_right - 8)) "$W_client_bottom" rows)
  [ "$rows" != none ] && [ "${rows#* }" -lt $((W_client_bottom - 2)) ] ||
    fail "at $dpi DPI the readout '$shown' reaches the client area's bottom (ink rows $rows)"
  [ ! -s "$WORK/program.err" ] || fail "the program reported errors at $dpi DPI"
  stop_program
done
printf '%s' "$table"
echo "ok: the main window keeps its layout at 96, 144 and 192 DPI"
