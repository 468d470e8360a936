# shellcheck shell=bash
# Which Wine runs the Windows programs of a test, from what the test's
# registration puts in the environment; sourced by lib.sh and make-prefix.sh.
#   TAVELO_WINE_BITS     64 (the default): the 64-bit Wine installed here
#                        32: Wine's 32-bit loader, unpacked in
#   TAVELO_WINE32_ROOT   (scripts/wine32-root), run by QEMU's qemu-i386: this
#                        machine's processor runs no 32-bit code itself
# Sets WINE (the loader to start programs with), WINEARCH and WINESERVER (the
# 64-bit server serves both). For 32 bits, wine_emulation_start registers
# 32-bit ELF files with the kernel's binfmt_misc for QEMU (Wine re-executes
# its loader), until the sourcing script ends.

WINESERVER=/usr/lib/wine/wineserver64
WINE_SKIP=77  # the tests' SKIP_RETURN_CODE
# WINE_TIME_FACTOR: how much longer than natively waits may take.
case ${TAVELO_WINE_BITS:-64} in
  64)
    WINE=/usr/lib/wine/wine64 WINEARCH=win64 WINE_TIME_FACTOR=1 ;;
  32)
    # Every process start costs seconds under emulation.
    WINE_TIME_FACTOR=3
    : "${TAVELO_WINE32_ROOT:?the unpacked 32-bit Wine (scripts/wine32-root)}"
    WINE=$TAVELO_WINE32_ROOT/usr/lib/wine/wine WINEARCH=win32
    # qemu-i386 looks for the loader's libraries there first.
    export QEMU_LD_PREFIX=$TAVELO_WINE32_ROOT ;;
  *)
    echo "launcher: TAVELO_WINE_BITS is '$TAVELO_WINE_BITS', not 32 or 64" >&2
    exit 2 ;;
esac
export WINEARCH WINESERVER
[ -x "$WINE" ] || { echo "launcher: no Wine loader at $WINE" >&2; exit 1; }
[ -x "$WINESERVER" ] || { echo "launcher: no 64-bit wineserver at $WINESERVER (Debian: wine64)" >&2; exit 1; }

BINFMT=/proc/sys/fs/binfmt_misc
BINFMT_ENTRY=
QEMU_I386=/usr/bin/qemu-i386

wine_emulation_stop() {
  if [ -n "$BINFMT_ENTRY" ] && [ -e "$BINFMT/$BINFMT_ENTRY" ]; then
    echo -1 >"$BINFMT/$BINFMT_ENTRY" ||
      echo "launcher: could not remove $BINFMT/$BINFMT_ENTRY" >&2
  fi
  BINFMT_ENTRY=
}

# For 32 bits: registers qemu-i386 for 32-bit ELF files, under a name of this
# process's own (tests may overlap), removed by wine_emulation_stop. Where
# that cannot be done, says so in one line and ends the script as skipped;
# a missing or old QEMU fails.
wine_emulation_start() {
  [ "${TAVELO_WINE_BITS:-64}" = 32 ] || return 0
  [ -x "$QEMU_I386" ] ||
    { echo "launcher: no $QEMU_I386 (Debian: qemu-user 10 from bookworm-backports; scripts/install-deps test)" >&2; exit 1; }
  local version
  version=$("$QEMU_I386" --version | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p')
  [ "${version:-0}" -ge 10 ] ||
    { echo "launcher: $QEMU_I386 is version ${version:-unknown}; Wine's threads need 10 (bookworm-backports)" >&2; exit 1; }
  local why=
  if [ "$(id -u)" -ne 0 ]; then
    why="not root"
  elif [ ! -e "$BINFMT/register" ] && ! mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null; then
    why="no binfmt_misc here (mounting it failed)"
  fi
  if [ -n "$why" ] && [ -n "${TAVELO_NO_SKIP:-}" ]; then
    echo "launcher: the 32-bit program cannot be run here ($why), and TAVELO_NO_SKIP forbids skipping it" >&2
    exit 1
  fi
  if [ -n "$why" ]; then
    echo "SKIPPED: THE 32-BIT PROGRAM IS NOT RUN: $why, so 32-bit programs cannot be handed to QEMU (binfmt_misc); the 64-bit build's Wine tests still run" >&2
    exit $WINE_SKIP
  fi
  # Entries left by tests that were killed outright (no trap runs then).
  local entry
  for entry in "$BINFMT"/tavelo-i386-*; do
    [ -e "$entry" ] && ! kill -0 "${entry##*-}" 2>/dev/null && echo -1 >"$entry"
  done
  BINFMT_ENTRY=tavelo-i386-$$
  # i386 ELF executables and shared objects; F: QEMU is opened now, so it
  # is found whatever the program's file system view.
  printf ':%s:M::%s:%s:%s:F\n' "$BINFMT_ENTRY" \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' \
    '\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff' \
    "$QEMU_I386" >"$BINFMT/register" ||
    { BINFMT_ENTRY=; echo "launcher: registering $QEMU_I386 with binfmt_misc failed" >&2; exit 1; }
}

# Waits until no Wine program of the prefix runs any more. A suite's shared
# server (server.sh, 32 bits) keeps the registry in memory and lingers
# between programs, so there waiting for it to end would only cost its linger.
wine_settle() {
  [ "${TAVELO_WINE_BITS:-64}" = 32 ] || "$WINESERVER" -w
}
