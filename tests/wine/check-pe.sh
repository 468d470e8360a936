# Checks the built executable without running it: its format, that it needs
# no DLLs beyond the system's and no function Windows 7 lacks, that its
# resources are in it, and that its version is the project's everywhere.
#   check-pe.sh EXE FORMAT OBJDUMP VERSION     (FORMAT: pei-i386 or pei-x86-64)
set -euo pipefail
exe=$1 format=$2 objdump=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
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
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | msvcrt.dll | advapi32.dll) ;;
    *) fail "$exe needs $dll, which a bare Windows does not have" ;;
  esac
done

# Every imported function, against what Windows 7 has.
imports=$(awk '/DLL Name:/ { dll = tolower($3); next } /^[ \t]*$/ { dll = "" }
  dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }' <<<"$headers" | sort -u)
[ -n "$imports" ] || fail "no imported functions found in $exe"
newer=$(comm -23 <(echo "$imports") <(grep -v '^#' "$here/windows7-imports.txt" | sort -u))
[ -z "$newer" ] || fail "$exe imports functions not on the Windows 7 list (windows7-imports.txt): $newer"

# The resources, as the resource compiler lists them back.
listing=$("$windres" -i "$exe" -O rc)
has() { grep -Eq "$1" <<<"$listing" || fail "$exe has no $2"; }
has '^"TFORM1" RCDATA' 'form definition TFORM1'
has '"object Form1: TForm1' 'readable form definition for TForm1'
has '^"TFORMAOPROGRAMIE" RCDATA' 'form definition TFORMAOPROGRAMIE'
has '"object FormaOProgramie: TFormaOProgramie' 'readable form definition for TFormaOProgramie'
has '^"MAINICON" 14' 'icon MAINICON'
has '^1 VERSIONINFO' 'version information'
v=${version//./\\.}
has "VALUE \"ProductVersion\", \"$v\"" "product version $version (the project's)"
has "VALUE \"FileVersion\", \"$v\"" "file version $version (the project's)"
has "Caption = 'Tavelo ver\\. $v'" "About window reading 'Tavelo ver. $version' (the project's version)"
has 'VALUE "ProductName", "Tavelo"' 'product name'
has 'VALUE "FileDescription", ".+"' 'file description'
has 'VALUE "LegalCopyright", ".*Tavelo' 'copyright line naming the project'
has '^1 24 ' 'manifest'
grep -aq '<dpiAwareness[^>]*>PerMonitorV2' "$exe" ||
  fail "$exe declares no per-monitor DPI awareness (v2)"
echo "$exe: $format, GUI, static, $(wc -l <<<"$imports") imports all on the Windows 7 list," \
  "with its forms, icon, version $version and manifest"
