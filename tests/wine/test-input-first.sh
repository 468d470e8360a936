# The person's input goes before the measuring: during a continuous sweep
# over a flat full-HD area, each movement's measurement reads about 6,000
# pixels, yet
# - the readout window, grabbed by its caption at the end of the sweep and
#   dragged on, follows the drag (its position sampled as it goes), and
#   measurements go on at new points meanwhile;
# - its menu, opened from the keyboard (F10, Return) while the sweep goes
#   on, opens the About window at once, not after the sweep.
# Prints the figures: the longest the window lagged the drag, and how long
# the About window took.   test-input-first.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
SCREEN_SIZE=1920x1080 start_display
start_scene flat
start_program "$1"
x_window=$(xdotool search --onlyvisible --name '^Tavelo$' | while read -r id; do
  eval "$(xdotool getwindowgeometry --shell "$id")"; echo "$((WIDTH * HEIGHT)) $id"; done | sort -n | tail -1 | cut -d' ' -f2)
[ -n "$x_window" ] || fail "no X window for the main window"
window_x() { xdotool getwindowgeometry --shell "$x_window" | sed -n 's/^X=//p'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A sweep of 1.5 s over the flat area, ending on the caption, which it
# grabs; then 2 s of dragging, a pixel every 10 ms, the window's position
# sampled all the while.
gx=$((W_window_left + 30)) gy=$((W_window_top + 8))
start_x=$(window_x)
steps=()
for ((i = 150; i > 0; i--)); do steps+=(mousemove $((gx + 600 + i * 2)) $((gy + 500)) sleep 0.01); done
steps+=(mousemove $gx $gy mousedown 1)
for ((i = 1; i <= 200; i++)); do steps+=(mousemove $((gx + i)) $gy sleep 0.01); done
steps+=(mouseup 1)
before=$(measurements)
python3 "$HERE/follow.py" "$x_window" >"$WORK/positions" &
follow=$!
PIDS+=($follow)
xdotool "${steps[@]}"
sleep 1
kill $follow
# Once the pointer has grabbed the caption (the sweep ran far right of it),
# the longest the window stood still while the pointer was ahead of it.
stall=$(awk -v g="$gx" '$3 <= g + 200 && !started { started = 1; t = $1; x = $2 }
  started && $2 != x { if ($1 - t > most) most = $1 - t; t = $1; x = $2 }
  END { if (!started) print "never"; else print most + 0 }' "$WORK/positions")
end_x=$(window_x)
during=$(tail -n +"$((before + 1))" "$WORK/program.out" | grep '^measured' | cut -d' ' -f2 | sort -u | grep -c . || true)
echo "drag during a sweep: the window stood still for at most $stall ms while dragged; $during points measured"
[ "$stall" != never ] || fail "the window did not move while dragged"
# A generous bound: a measurement under way (a few hundred ms here) may hold
# the drag once, no more.
[ "$stall" -le $((1000 * WINE_TIME_FACTOR)) ] || fail "the window stood still for $stall ms while dragged"
[ "$((end_x - start_x))" -ge 150 ] || fail "the window moved $((end_x - start_x)) px of a 200 px drag"
[ "$during" -ge 5 ] || fail "only $during points were measured during the sweep and the drag"

# The menu from the keyboard during a sweep: the window takes the focus
# from a click, and keeps the keyboard while the sweep goes on elsewhere
# (without a window manager X would give it to the window under the pointer).
probe Tavelo
click_at $((W_client_left + 3)) $((W_client_bottom - 3))
xdotool windowfocus "$x_window"
sleep 0.5
steps=()
for ((i = 0; i < 300; i++)); do steps+=(mousemove $((1000 + i % 200)) 700 sleep 0.01); done
xdotool "${steps[@]}" &
sweep=$!
PIDS+=($sweep)
sleep 0.5
pressed=$(now_ms)
xdotool key F10 Return
wait_for 15 xdotool search --onlyvisible --name '^About$' >/dev/null || fail "F10, Return did not open the About window"
opened=$(($(now_ms) - pressed))
sweeping=no
kill -0 $sweep 2>/dev/null && sweeping=yes
wait $sweep || true
echo "menu during a sweep: About opened $opened ms after F10, Return (the sweep still going: $sweeping)"
[ "$sweeping" = yes ] || fail "About opened only after the sweep ($opened ms)"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: the drag ($stall ms) and the menu ($opened ms) went before the measuring"
