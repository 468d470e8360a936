# The density each kind of Windows gives a window, with stand-ins for the
# functions of later systems (dpi_fallbacks.cpp).   test-dpi-fallbacks.sh EXE
source "$(dirname "$0")/lib.sh"
start_display
"$WINE" "$1" >"$WORK/program.out" 2>"$WORK/program.err" || {
  tr -d '\r' <"$WORK/program.out" >&2
  fail "a window got the wrong density"
}
tr -d '\r' <"$WORK/program.out"
echo "ok: every system's density as documented"
