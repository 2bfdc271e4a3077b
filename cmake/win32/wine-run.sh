#!/bin/sh
# Runs one Windows program of the build under Wine, in the private prefix that wine-ctest.sh
# made (WINEPREFIX); CTest starts every Windows test program through it.
: "${WINEPREFIX:?run the Windows tests through cmake/win32/wine-ctest.sh}"
export WINEDEBUG="${WINEDEBUG:--all}"
# The same UTF-8 locale as the whole run, also where a caller cleared the environment.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# The program writes into files of its own, handed on once it has ended. Wine starts a console
# host for a program that a test starts without a console, and that host inherits whatever
# output the test program had; now and then one outlives its program, and holding CTest's pipe
# it kept CTest waiting for good after the tests had passed.
# The files lie in the run's own folder, where wine-ctest.sh shows those of a program that was
# stopped (a time-out) before it removes them.
dir=${VELLUMAR_WINE_OUTPUT:-${TMPDIR:-/tmp}}
name=$(basename "$1" .exe)
out=$(mktemp "$dir/$name.XXXXXX.out")
err=$(mktemp "$dir/$name.XXXXXX.err")
trap 'rm -f "$out" "$err"' EXIT
trap 'exit 143' HUP INT TERM
rc=0
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err" || rc=$?
cat "$out"
cat "$err" >&2
exit "$rc"
