#!/usr/bin/env bash
# Runs the Windows build's tests under Wine in a private prefix made for this run (never the
# user's own ~/.wine) and removed afterwards, with its own Wine server.
#   cmake/win32/wine-ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$1
shift
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vellumar-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the programs' code page from the locale; a shell without one (a minimal install, a
# container, `su -`) would give them an ANSI code page in which Korean file names and output do
# not survive, so the run has a UTF-8 locale of its own whatever the caller has.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cleanup() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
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
# run once more, and its first failure stays in the log. A program that runs past 20 minutes
# (the slowest takes 3 to 6 on a busy machine) has hung, and fails rather than hold up the run.
ctest --output-on-failure --repeat until-pass:2 --timeout 1200 "$@"
