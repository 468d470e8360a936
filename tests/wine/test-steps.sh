# Single one-pixel steps back and forth across the edge of two flat boxes of
# different sizes: after each rest the readout is the box under the pointer,
# not the one it has just left (a low-level hook is called before the
# pointer moves).   test-steps.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
start_program "$1"
# The red box ends at x 299, the blue one starts at 300; both cover row 420.
y=420 steps=20 settled=0 missed=
point_at 299 $y
readout_settles 299 $y 15 || fail "over the red box the readout is '$shown', the screen has '$expected'"
for ((i = 1; i <= steps; i++)); do
  x=$((i % 2 ? 300 : 299))
  mark_readout
  xdotool mousemove $x $y
  if readout_settles $x $y 3; then
    settled=$((settled + 1))
  else
    missed+=" $i:$shown/$expected"
  fi
done
echo "one-pixel steps settled right: $settled of $steps"
[ "$settled" = "$steps" ] || fail "after these steps (step:shown/screen) the readout was wrong:$missed"
[ -z "$(program_said)" ] || fail "the program reported errors"
echo "ok: every one-pixel step settled on the box under the pointer"
