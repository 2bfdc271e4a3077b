#!/usr/bin/env bash
# Runs the Windows build's tests under Wine in a private prefix made for this run (never the
# user's own ~/.wine) and removed afterwards, with its own Wine server.
#   cmake/win32/wine-ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$1
shift
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-wine.XXXXXX")
VELLUMAR_WINE_OUTPUT=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-wine-output.XXXXXX")
export WINEPREFIX VELLUMAR_WINE_OUTPUT WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the programs' code page from the locale; a shell without one (a minimal install, a
# container, `su -`) would give them an ANSI code page in which Korean file names and output do
# not survive, so the run has a UTF-8 locale of its own whatever the caller has.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cleanup() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # What a program that CTest stopped had written, so that the log says where it stood.
  local f
  for f in "$VELLUMAR_WINE_OUTPUT"/*; do
    [ -s "$f" ] || continue
    echo "--- the last lines of ${f##*/}, from a program that was stopped:"
    tail -n 40 "$f"
  done
  rm -rf "$VELLUMAR_WINE_OUTPUT"
}
trap cleanup EXIT
started=$(date +%s)
# The server and Wine's own services stay up for the whole run: started here, they hold none
# of the pipes through which CTest reads a test program (a service that a test first needs
# would, and CTest would wait for it to end), and no program pays for starting them again.
/usr/lib/wine/wineserver64 -p
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 </dev/null || true
echo "wine: prefix ready in $(($(date +%s) - started))s"
cd "$build"
# Now and then, under heavy load, Wine fails one process start of many with
# ERROR_INTERNAL_ERROR (its new process died in Wine's own start-up); a program that fails is
# run once more, and its first failure stays in the log. A program that runs past its 20
# minutes (vellumar_add_gtest) fails.
ctest --output-on-failure --repeat until-pass:2 "$@"
