# Where the screen's copies are refused (a secure desktop, a display change
# under way, no memory; the test build refuses them all), each measurement
# reads pixel by pixel as the program did before, the readouts are still
# the screen's runs, and the program says so once.
#   test-strips-refused.sh TAVELO_LOWLEVEL.EXE
source "$(dirname "$0")/lib.sh"
start_display
start_scene boxes
export TAVELO_TEST_REFUSE_COPIES=1
start_program "$1"
expect_readouts_at "150 400" "450 381" "800 600"
costs=$(grep '^reads' "$WORK/program.out" | tr -d '\r')
[ -n "$costs" ] || fail "the test build printed no measurement's reads"
read -r count most_transfers least_pixels <<<"$(awk '{ n++; if ($2 > t) t = $2; if (n == 1 || $4 < p) p = $4 }
  END { print n, t, p }' <<<"$costs")"
echo "$count measurements: at most $most_transfers transfer tried each, at least $least_pixels pixels read by GetPixel"
[ "$most_transfers" -le 1 ] || fail "a measurement tried $most_transfers copies after one was refused"
[ "$least_pixels" -gt 0 ] || fail "a measurement read no pixel though its copy was refused"
said=$(program_said)
echo "the program said: $said"
[ "$(grep -c "a copy of the screen failed" <<<"$said")" = 1 ] ||
  fail "the refused copies were not said exactly once"
[ "$(grep -c . <<<"$said")" = 1 ] || fail "the program said more than that"
echo "ok: refused copies read pixel by pixel, said once"
