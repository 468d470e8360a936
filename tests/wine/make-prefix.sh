# Makes the throwaway Wine prefix the tests run in, unless it is already
# there: make-prefix.sh DIR. 64-bit, or 32-bit with TAVELO_WINE_BITS=32 (see
# launcher.sh).
set -euo pipefail
mkdir -p "$1"
prefix=$(realpath "$1")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/launcher.sh"
if [ -f "$prefix/.tavelo-ready" ] && [ "$(cat "$prefix/.tavelo-ready")" = "$WINEARCH" ]; then
  exit 0
fi
trap wine_emulation_stop EXIT
trap 'exit 143' TERM INT HUP
wine_emulation_start
started=$SECONDS
rm -rf "$prefix"
mkdir -p "$prefix"
# No display: the prefix is made without windows (and without asking to
# install Mono or Gecko, which the program does not need).
env -u DISPLAY "$WINE" wineboot --init
# Wine's own fonts (MS Sans Serif of the forms, Marlett of the caption
# buttons) are not found where Debian installs them; a prefix takes fonts
# from its Fonts folder.
[ -d /usr/share/wine/fonts ] || { echo "make-prefix: Wine's fonts are missing (Debian: fonts-wine)" >&2; exit 1; }
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
# "Courier New" is the readout's font; Debian has its metric twin. The tests
# run without a window manager: Wine draws every window's caption and frame.
cat >"$prefix/settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Courier New"="Liberation Mono"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Decorated"="N"
REG
reg=$(realpath "$prefix/settings.reg")
env -u DISPLAY "$WINE" regedit /S "Z:${reg//\//\\}"
"$WINESERVER" -w
echo "$WINEARCH" >"$prefix/.tavelo-ready"
echo "make-prefix: a $WINEARCH prefix in $((SECONDS - started)) s"
