#!/usr/bin/env bash
# Builds what the Windows program links (wxMSW, libharu, TinyXML, zlib,
# libpng, libjpeg) and what its tests link (GoogleTest, Google Benchmark) for
# Windows with MinGW-w64, from Debian's source packages of this release, once,
# into a prefix cached outside the clone (~/.cache/tarvel/windows-deps/<key>),
# keyed by the packages' versions, this script and the toolchain file. The
# machine's apt sources are left as they are: the source index is read into
# the cache folder. Prints the prefix on its last line; the rest goes to
# standard error. scripts/build-windows.sh calls it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
cache=${TARVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvel}
host=x86_64-w64-mingw32
toolchain=$root/cmake/MinGW-w64-x86_64.cmake
started=$SECONDS

say() { printf '[windows-deps %4ds] %s\n' $((SECONDS - started)) "$*" >&2; }

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$cache/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# One build at a time (two clones on one machine share the cache).
mkdir -p "$cache"
exec 9>"$cache/windows-deps.lock"
flock 9

# --- The Debian source packages -------------------------------------------
sources=(wxwidgets3.2 libharu tinyxml zlib libpng1.6 libjpeg-turbo googletest benchmark)
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
apt_dir=$cache/apt-sources
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
cat >"$apt_dir/sources.list" <<EOF
deb-src http://deb.debian.org/debian $release main
deb-src http://deb.debian.org/debian $release-updates main
deb-src http://deb.debian.org/debian-security $release-security main
EOF
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Dir::Cache::archives=$apt_dir/archives"
  -o "Debug::NoLocking=true")

# The versions the index offers, newest first.
versions_of() { apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV; }

index_read=0
if apt-get "${apt_options[@]}" -qq update >/dev/null 2>&1; then
  index_read=1
fi
key_text=""
if [ $index_read -eq 1 ]; then
  for package in "${sources[@]}"; do
    version=$(versions_of "$package" | head -n 1)
    [ -n "$version" ] || { echo "Debian has no source package $package for $release" >&2; exit 1; }
    key_text+="$package=$version"$'\n'
  done
  key=$( { printf '%s' "$key_text"; cat "$0" "$toolchain"; } | sha256sum | cut -c1-16)
  prefix=$cache/windows-deps/$key
else
  # No index to be had: the newest prefix built before serves, if any.
  prefix=$(ls -dt "$cache"/windows-deps/*/ 2>/dev/null | head -n 1 || true)
  prefix=${prefix%/}
  if [ -z "$prefix" ] || [ ! -f "$prefix/.complete" ]; then
    echo "Cannot read Debian's source index and no Windows dependencies were built before" >&2
    exit 1
  fi
  say "Debian's source index cannot be read: using $prefix"
fi

# Fetches one source package into the current folder: the index's newest
# version that can be downloaded, with Debian's patches applied; a package
# whose Debian part cannot be fetched is taken from its upstream tarball.
fetch() {
  local package=$1 version
  for version in $(versions_of "$package"); do
    if apt-get "${apt_options[@]}" -qq source "$package=$version" >"fetch-$package.log" 2>&1; then
      echo "$package $version" >>versions.txt
      return 0
    fi
  done
  for version in $(versions_of "$package"); do
    if apt-get "${apt_options[@]}" -qq source --tar-only "$package=$version" >>"fetch-$package.log" 2>&1; then
      local tarball
      tarball=$(ls "${package}"_*.orig.tar.* | head -n 1)
      tar xf "$tarball"
      echo "$package $version (upstream tarball only: Debian's part could not be fetched)" >>versions.txt
      return 0
    fi
  done
  cat "fetch-$package.log" >&2
  echo "Cannot fetch the source package $package" >&2
  return 1
}

# The folder a fetched package unpacked into.
source_dir() { ls -d "$@" 2>/dev/null | head -n 1; }

build_dependencies() {
  local work prefix_new
  # Built in place (wx-config and the CMake files name the prefix they were
  # installed into); only a finished prefix gets its .complete mark. The
  # sources are built inside it, so that every path the compiler sees is the
  # same relative to it whatever the key: ccache then serves a rebuild under
  # a new key from what it kept of the last one.
  prefix_new=$prefix
  work=$prefix_new/work
  rm -rf "$prefix_new"
  mkdir -p "$prefix_new/lib" "$prefix_new/include" "$work"
  export CCACHE_BASEDIR=$prefix_new
  (
    set -euo pipefail
    cd "$work"
    for package in "${sources[@]}"; do fetch "$package"; done
    cc="$host-gcc-posix"
    cxx="$host-g++-posix"
    ccache_prefix=""
    command -v ccache >/dev/null && ccache_prefix="ccache "
    cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVEL_WIN_PREFIX="$prefix_new"
      -DCMAKE_INSTALL_PREFIX="$prefix_new" -DCMAKE_PREFIX_PATH="$prefix_new" -DCMAKE_BUILD_TYPE=Release
      "${launcher[@]}")
    cmake_package() { # <name> <source folder> [CMake options...]
      local name=$1 folder=$2
      shift 2
      say "building $name"
      cmake -S "$folder" -B "build-$name" "${cmake_common[@]}" "$@" >"build-$name.log" 2>&1 &&
        cmake --build "build-$name" -j "$jobs" >>"build-$name.log" 2>&1 &&
        cmake --install "build-$name" >>"build-$name.log" 2>&1 ||
        { tail -n 40 "build-$name.log" >&2; return 1; }
    }

    say "building zlib"
    zsrc=$(source_dir zlib-*/)
    (cd "$zsrc" && for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
        inftrees trees uncompr zutil; do echo "$f"; done | xargs -P "$jobs" -I{} $ccache_prefix$cc -O2 -c {}.c -o {}.o &&
      $host-ar rcs "$prefix_new/lib/libz.a" ./*.o && cp zlib.h zconf.h "$prefix_new/include/")

    zlib=(-DZLIB_LIBRARY="$prefix_new/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix_new/include")
    cmake_package libpng "$(source_dir libpng1.6-*/)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib[@]}"
    cmake_package libjpeg "$(source_dir libjpeg-turbo-*/)" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake_package libharu "$(source_dir libharu-*/)" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON "${zlib[@]}" \
      -DPNG_LIBRARY="$prefix_new/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix_new/include"
    cmake_package googletest "$(source_dir googletest-*/)"
    cmake_package benchmark "$(source_dir benchmark-*/)" -DGIT_VERSION=0.0.0 -DBENCHMARK_ENABLE_TESTING=OFF \
      -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF

    say "building TinyXML"
    tsrc=$(source_dir tinyxml-*/)
    (cd "$tsrc" && for f in tinystr tinyxml tinyxmlerror tinyxmlparser; do echo "$f"; done |
      xargs -P "$jobs" -I{} $ccache_prefix$cxx -O2 -c {}.cpp -o {}.o &&
      $host-ar rcs "$prefix_new/lib/libtinyxml.a" tinystr.o tinyxml.o tinyxmlerror.o tinyxmlparser.o &&
      cp tinyxml.h tinystr.h "$prefix_new/include/")

    # wxMSW with what the program uses: base, core, adv, aui and ribbon.
    say "building wxMSW"
    wsrc=$(cd "$(source_dir wxwidgets3.2-*/)" && pwd)
    mkdir -p build-wx
    (cd build-wx && "$wsrc/configure" --host=$host --build=x86_64-linux-gnu --prefix="$prefix_new" \
        CC="$ccache_prefix$cc" CXX="$ccache_prefix$cxx" CPPFLAGS="-I$prefix_new/include" LDFLAGS="-L$prefix_new/lib" \
        --with-msw --disable-shared --disable-tests --disable-debug_info \
        --with-zlib=sys --with-libpng=sys --with-libjpeg=sys --without-libtiff --without-expat --without-regex \
        --without-opengl --without-liblzma \
        --disable-html --disable-htmlhelp --disable-xrc --disable-propgrid --disable-stc --disable-richtext \
        --disable-webview --disable-mediactrl --disable-sockets --disable-protocols --disable-url --disable-webrequest \
        --disable-fs_inet --disable-ipc --disable-debugreport >../build-wx.log 2>&1 &&
      make -j "$jobs" >>../build-wx.log 2>&1 && make install >>../build-wx.log 2>&1) ||
      { tail -n 40 build-wx.log >&2; exit 1; }
    cp versions.txt "$prefix_new/versions.txt"
    # libharu installs its bindings for other languages too.
    rm -rf "$prefix_new/if"
  ) || { say "building the Windows dependencies failed (work folder kept: $work)"; exit 1; }
  rm -rf "$work"
  touch "$prefix/.complete"
}

if [ ! -f "$prefix/.complete" ]; then
  say "building the Windows dependencies into $prefix"
  build_dependencies >&2
  say "Windows dependencies built"
else
  say "Windows dependencies: $prefix"
fi

echo "$prefix"
