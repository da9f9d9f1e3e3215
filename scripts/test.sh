#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tests: every test
# of the Linux program, then the Windows program cross-built and tested under
# Wine (scripts/test-windows.sh --smoke: every test that needs no window, the
# package test and the window smoke tests; scripts/test-windows.sh alone runs
# every Windows window test too, TARVEL_WINDOWS_ALL=1 makes this script do
# so). GUI tests need a display, so they run under xvfb-run. Extra arguments
# go to the Linux ctest; TARVEL_SKIP_WINDOWS=1 runs the Linux part only.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
phase() { printf '[test %5ds] %s\n' $((SECONDS - started)) "$*"; }
phase "Linux: installing and building"
scripts/install-deps.sh
scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
phase "Linux: testing"
status=0
# -noreset: an X server resets itself whenever its last client has left and
# refuses whoever connects meanwhile; with test programs coming and going
# side by side, one starting at that moment could not open the display.
(cd "${TARVEL_BUILD_DIR:-build}" &&
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j "$jobs" "$@") || status=$?
if [ "${TARVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  phase "Windows: building and testing under Wine"
  if [ "${TARVEL_WINDOWS_ALL:-0}" = 1 ]; then
    scripts/test-windows.sh || status=$?
  else
    scripts/test-windows.sh --smoke || status=$?
  fi
fi
phase "done (status $status)"
exit $status
