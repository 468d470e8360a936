# The release zip: it holds a 32-bit GUI tavelo.exe with its resources
# (check-pe.sh) and the readme, and nothing else; prints its size.
#   check-zip.sh ZIP OBJDUMP VERSION
set -euo pipefail
zip=$1 objdump=$2 version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$zip" ] || fail "$zip is missing"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavelo-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip") || fail "$zip does not unpack"
[ "$(cd "$work" && ls | tr '\n' ' ')" = "README.txt tavelo.exe " ] ||
  fail "$zip holds $(cd "$work" && ls | tr '\n' ' '), not README.txt and tavelo.exe"
bash "$(dirname "$0")/check-pe.sh" "$work/tavelo.exe" pei-i386 "$objdump" "$version"
[ -z "$("$objdump" -h "$work/tavelo.exe" | grep -E '\.debug_')" ] || fail "tavelo.exe in $zip is not stripped"
grep -q "Tavelo $version" "$work/README.txt" || fail "the readme does not name Tavelo $version"
grep -qi "unsigned\|not signed" "$work/README.txt" || fail "the readme does not warn of the unsigned download"
echo "$(basename "$zip"): $(stat -c %s "$zip") bytes (tavelo.exe $(stat -c %s "$work/tavelo.exe") bytes unpacked)"
