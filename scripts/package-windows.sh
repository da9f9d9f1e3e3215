#!/usr/bin/env bash
# Makes the Windows packages after building the Windows program
# (scripts/build-windows.sh):
#   Tarvel-<version>-win64.zip        runs where it is unpacked;
#   Tarvel-<version>-win64-setup.exe  installs for the current user.
# They go to build-win/packages (or the folder given as the first argument),
# with the zip unpacked in unpacked/ beside them.
#   package-windows.sh [folder]
# TARVEL_WIN_BUILD_DIR names another build folder, as for build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARVEL_WIN_BUILD_DIR:-build-win}
scripts/build-windows.sh
out=${1:-$build/packages}
cmake -DBUILD="$build" -DOUT="$(realpath -m "$out")" -P cmake/PackageWindows.cmake
