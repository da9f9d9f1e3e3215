#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux
# program's, then the Windows program's, cross-built and run under Wine
# (scripts/test-windows.sh). GUI tests need a display, so they run under
# xvfb-run. Extra arguments go to the Linux ctest; TARVEL_SKIP_WINDOWS=1 runs
# the Linux part only.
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
(cd "${TARVEL_BUILD_DIR:-build}" &&
  xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j "$jobs" "$@") || status=$?
if [ "${TARVEL_SKIP_WINDOWS:-0}" != 1 ]; then
  phase "Windows: building and testing under Wine"
  scripts/test-windows.sh || status=$?
fi
phase "done (status $status)"
exit $status
