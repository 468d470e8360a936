# Checks the built executable without running it: its format, that it needs
# no DLLs beyond the system's, and that its resources are in it.
#   check-pe.sh EXE FORMAT OBJDUMP     (FORMAT: pei-i386 or pei-x86-64)
set -euo pipefail
exe=$1 format=$2 objdump=$3
windres=${objdump%objdump}windres
fail() { echo "FAIL: $*" >&2; exit 1; }

header=$("$objdump" -f "$exe")
grep -q "file format $format\$" <<<"$header" || fail "$exe is not $format: $header"

headers=$("$objdump" -p "$exe")
# The GUI subsystem: no console window opens with it.
grep -Eq '^Subsystem\s+0*2\s' <<<"$headers" || fail "$exe is not a GUI program"
# Statically linked: only DLLs that every Windows has.
for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u); do
  case $dll in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | msvcrt.dll | advapi32.dll) ;;
    *) fail "$exe needs $dll, which a bare Windows does not have" ;;
  esac
done

# The resources, as the resource compiler lists them back.
listing=$("$windres" -i "$exe" -O rc)
has() { grep -Eq "$1" <<<"$listing" || fail "$exe has no $2"; }
has '^"TFORM1" RCDATA' 'form definition TFORM1'
has '"object Form1: TForm1' 'readable form definition for TForm1'
has '^"TFORMAOPROGRAMIE" RCDATA' 'form definition TFORMAOPROGRAMIE'
has '"object FormaOProgramie: TFormaOProgramie' 'readable form definition for TFormaOProgramie'
has '^"MAINICON" 14' 'icon MAINICON'
has '^1 VERSIONINFO' 'version information'
has 'VALUE "ProductVersion", "0\.10"' 'product version 0.10'
has '^1 24 ' 'manifest'
grep -aq '<dpiAwareness[^>]*>PerMonitorV2' "$exe" ||
  fail "$exe declares no per-monitor DPI awareness (v2)"
echo "$exe: $format, GUI, static, with its forms, icon, version and manifest"
