# The release zip: it holds a 32-bit GUI tavelo.exe with its resources
# (check-pe.sh), readcost.exe with the program's manifest, the readme
# naming both, and the license, and nothing else; prints its size and contents.
#   check-zip.sh ZIP OBJDUMP VERSION
set -euo pipefail
zip=$1 objdump=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$zip" ] || fail "$zip is missing"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavelo-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip") || fail "$zip does not unpack"
[ "$(cd "$work" && LC_ALL=C ls | tr '\n' ' ')" = "LICENSE.txt README.txt readcost.exe tavelo.exe " ] ||
  fail "$zip holds $(cd "$work" && ls | tr '\n' ' '), not LICENSE.txt, README.txt, readcost.exe and tavelo.exe"
grep -q "^MIT License" "$work/LICENSE.txt" || fail "LICENSE.txt is not the MIT license"
bash "$(dirname "$0")/check-pe.sh" "$work/tavelo.exe" pei-i386 "$objdump" "$version"
[ -z "$("$objdump" -h "$work/tavelo.exe" | grep -E '\.debug_')" ] || fail "tavelo.exe in $zip is not stripped"
grep -q "Tavelo $version" "$work/README.txt" || fail "the readme does not name Tavelo $version"
grep -qi "unsigned\|not signed" "$work/README.txt" || fail "the readme does not warn of the unsigned download"
grep -q "readcost.exe" "$work/README.txt" || fail "the readme does not name readcost.exe"
"$objdump" -f "$work/readcost.exe" | grep -q "file format pei-i386\$" || fail "readcost.exe is not a 32-bit program"
[ -z "$("$objdump" -h "$work/readcost.exe" | grep -E '\.debug_')" ] || fail "readcost.exe in $zip is not stripped"
"${objdump%objdump}windres" -i "$work/readcost.exe" -O rc | grep -q '^1 24 ' || fail "readcost.exe carries no manifest"
grep -aq '<dpiAwareness[^>]*>PerMonitorV2' "$work/readcost.exe" ||
  fail "readcost.exe does not carry the program's manifest (per-monitor DPI awareness)"
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes, holding" \
  "$(cd "$work" && for f in *; do printf '%s (%s bytes) ' "$f" "$(stat -c %s "$f")"; done)"
