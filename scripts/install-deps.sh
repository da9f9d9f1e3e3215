#!/usr/bin/env bash
# Installs the Debian 12 packages Tarvel needs to build, run and test. Only
# what is missing is installed, so running it again is quick.
#   install-deps.sh           for the Linux program
#   install-deps.sh windows   for the Windows program: the MinGW-w64 cross
#                             compiler, Wine, what fetching and building
#                             Debian's source packages takes, and NSIS for
#                             the installer (scripts/package-windows.sh)
set -euo pipefail
if [ "${1:-}" = windows ]; then
  packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 dpkg-dev xz-utils bzip2 cmake make pkg-config ccache xvfb xauth
    nsis
  )
else
packages=(
  g++ cmake make pkg-config
  libwxgtk3.2-dev libtinyxml-dev libhpdf-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-wqy-microhei libxml2-utils
  libpng-dev libjpeg-dev fonts-dejavu-core fonts-urw-base35 poppler-utils poppler-data qpdf
  binutils srecord libusb-1.0-0-dev libx11-dev ccache
)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
