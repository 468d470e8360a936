#!/usr/bin/env bash
# The Windows program's picture, as Wine shows it with the frames it draws
# itself (a prefix as tests/wine makes it, no window manager): the readout
# over the empty page of a real program (Wine's Notepad), checked against the
# screen before it is written; the pointer is not in it (X screenshots leave
# it out).
#   pictures-wine.sh TAVELO.EXE OUT.png
# Environment as for tests/wine/lib.sh: WINEPREFIX (made by make-prefix.sh),
# WINEPROBE, TAVELO_WINE_BITS=64.
set -euo pipefail
exe=$(realpath "$1") out=$(realpath -m "$2")
export SCREEN_SIZE=960x600
source "$(dirname "$0")/../../tests/wine/lib.sh"
start_display
# The desktop in the colour of Windows 2000's, not Xvfb's black.
xsetroot -solid '#3a6ea5'

# Notepad first, out of the readout's way (its window stays where the form
# puts it): right of it, below the top.
"$WINE" notepad >/dev/null 2>&1 &
PIDS+=($!)
wait_for 30 xdotool search --onlyvisible --name 'Notepad$' >/dev/null || fail "Notepad did not appear"
notepad=$(xdotool search --onlyvisible --name 'Notepad$' | head -1)
xdotool windowmove --sync "$notepad" 500 110 windowsize --sync "$notepad" 420 330
start_program "$exe"

# Below the middle of Notepad's window (Wine draws its frame, caption and
# menu bar inside it): its empty page, where the run is the page's inner
# width and height.
eval "$(xdotool getwindowgeometry --shell "$notepad")"
x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2 + 20))
point_at "$x" "$y"
expect_readout_matches_screen "$x" "$y"
convert "$WORK/shot.ppm" "$out"
echo "pictures-wine: readout $shown over Notepad's page at $x,$y"
