#!/usr/bin/env bash
# Builds the Windows program with its tests (scripts/build-windows.sh) and runs
# every test under Wine, on a virtual screen, each judged by GoogleTest's own
# result (scripts/wine-test.sh). Extra arguments go to ctest.
#   --smoke  the short run scripts/test.sh makes: every test that needs no
#            window, the package test (install, start, connect, quit,
#            uninstall) and the window tests labelled "smoke" (the workshop
#            walk on a 1024 x 768 screen in English and Chinese: start,
#            connect, ECU Information, a download, the EOL line and its
#            report, settings, a language change, the close question);
#            without it every test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=0
if [ "${1:-}" = --smoke ]; then
  smoke=1
  shift
fi
scripts/build-windows.sh
build=${TARVEL_WIN_BUILD_DIR:-build-win}
jobs=$(nproc 2>/dev/null || echo 2)
export WINEPREFIX=${WINEPREFIX:-$(pwd)/$build/wineprefix}
# A Wine left running from an earlier run would keep its old screen.
wineserver -k 2>/dev/null || true
scripts/wine-prefix.sh "$WINEPREFIX"
cd "$build"
status=0
# -noreset: the X server must not reset (and refuse connections) whenever its
# last client has left, between two test programs.
run_ctest() { xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j "$jobs" "$@" || status=$?; }
if [ "$smoke" = 1 ]; then
  # The packages are made once, by the second run (their test needs a window).
  run_ctest -LE 'gui|package' "$@"
  run_ctest -L 'smoke|package' "$@"
else
  run_ctest "$@"
fi
wineserver -k 2>/dev/null || true
exit $status
