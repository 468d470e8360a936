# Makes the throwaway 64-bit Wine prefix the tests run in, unless it is
# already there: make-prefix.sh DIR
set -euo pipefail
mkdir -p "$1"
prefix=$(realpath "$1")
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -f "$prefix/.tavelo-ready" ]; then
  exit 0
fi
rm -rf "$prefix"
mkdir -p "$prefix"
# No display: the prefix is made without windows (and without asking to
# install Mono or Gecko, which the program does not need).
env -u DISPLAY /usr/lib/wine/wine64 wineboot --init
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
env -u DISPLAY /usr/lib/wine/wine64 regedit /S "Z:${reg//\//\\}"
/usr/lib/wine/wineserver -w
touch "$prefix/.tavelo-ready"
