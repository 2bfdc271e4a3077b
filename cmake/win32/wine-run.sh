#!/bin/sh
# Runs one Windows program of the build under Wine, in the private prefix that wine-ctest.sh
# made (WINEPREFIX); CTest starts every Windows test program through it.
: "${WINEPREFIX:?run the Windows tests through cmake/win32/wine-ctest.sh}"
export WINEDEBUG="${WINEDEBUG:--all}"
# The same UTF-8 locale as the whole run, also where a caller cleared the environment.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
exec /usr/lib/wine/wine64 "$@"
