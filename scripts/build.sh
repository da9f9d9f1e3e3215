#!/usr/bin/env bash
# Configures and builds into build/ (or $TARVEL_BUILD_DIR), as a Release build
# (or $TARVEL_BUILD_TYPE, e.g. RelWithDebInfo to debug). Compiler output is
# cached with ccache, outside the clone, when ccache is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARVEL_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvel/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}" CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${TARVEL_BUILD_TYPE:-Release}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
