#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in (WINEPREFIX), once:
#   wine-prefix.sh <folder>
# A crashed program ends without Wine's crash dialog, so an unattended run
# never waits on one.
set -euo pipefail
export WINEPREFIX=$1
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.tarvel-ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tarvel-ready"
fi
