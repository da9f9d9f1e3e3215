#!/usr/bin/env bash
# Tests what scripts/windows-deps.sh takes its sources from and what it says
# about them, with apt itself and no network: the machine's apt sources are
# files the test writes, and a Debian archive on disk (file: URIs) stands in
# for the mirror.
#   1. deb lines of a one-line sources.list and of a deb822 .sources file that
#      name a mirror become the deb-src entries apt reads, naming that mirror
#      (options kept; disabled stanzas, other releases and files apt skips
#      left out).
#   2. A package whose Debian part cannot be fetched is named in the output
#      and in the prefix's record, with apt's reason and the attempt's log;
#      the key differs when the fetched versions differ, and not otherwise.
#   3. A newer version than the pinned one stops; so does a fallback under
#      TARVEL_WINDOWS_DEPS_STRICT=1.
#   4. Offline, the key is the one these pins had when last fetched; other
#      pins find none.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for tool in apt-get apt-config apt-cache dpkg; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool not found (a Debian machine's apt runs this test)"; exit 77; }
done

failures=0
check() { # <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }          # <file> <text>
lacks() { ! grep -qF -- "$2" "$1"; }      # <file> <text>

tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
# apt reads file: archives as its own user when run as root.
chmod 755 "$tmp"

# shellcheck source=../../scripts/windows-deps-lib.sh
. "$root/scripts/windows-deps-lib.sh"
started=$SECONDS

# --- 1. The machine's sources, as deb-src -----------------------------------
etc=$tmp/etc-apt
mkdir -p "$etc/sources.list.d"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$etc/sources.list" <<EOF
# The machine's mirror, in one-line form.
deb [arch=amd64 signed-by=$keyring] http://mirror.example.org/debian bookworm main contrib
deb http://mirror.example.org/debian bookworm-updates main # updates
# deb http://commented.example.org/debian bookworm main
deb http://mirror.example.org/debian trixie main
deb-src [arch=amd64 signed-by=$keyring] http://mirror.example.org/debian bookworm main contrib
EOF
cat >"$etc/sources.list.d/site.sources" <<EOF
# The machine's security mirror, in deb822 form.
Types: deb
URIs: http://security-mirror.example.net/debian-security
Suites: bookworm-security
Components: main
Signed-By: $keyring

Types: deb
URIs: http://disabled.example.org/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://other.example.org/debian
Suites: sid
Components: main

types: deb
uris: http://inline.example.net/debian
suites: bookworm-backports bookworm
components: main
signed-by:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 bWFkZSB1cCBmb3IgdGhlIHRlc3Q=
 -----END PGP PUBLIC KEY BLOCK-----
EOF
echo "deb http://skipped.example.org/debian bookworm main" >"$etc/sources.list.d/old.list.disabled"
echo "deb http://skipped.example.org/debian bookworm main" >"$etc/sources.list.d/old.list.save"

apt_dir=$tmp/apt
release=bookworm
# The files come from apt's own configuration, as on the machine.
cat >"$tmp/apt.conf" <<EOF
Dir::Etc::SourceList "$etc/sources.list";
Dir::Etc::SourceParts "$etc/sources.list.d";
EOF
APT_CONFIG=$tmp/apt.conf prepare_apt_sources 2>"$tmp/prepare.err"
check "the machine's sources convert" test $? -eq 0
uris=$tmp/uris.txt
apt-get "${apt_options[@]}" --print-uris update >"$uris" 2>&1
cat "$apt_dir/sources.txt"
check "deb-src of the one-line mirror, both components" \
  has "$uris" "'http://mirror.example.org/debian/dists/bookworm/contrib/source/Sources"
check "deb-src of the one-line mirror's updates" \
  has "$uris" "'http://mirror.example.org/debian/dists/bookworm-updates/main/source/Sources"
check "deb-src of the deb822 security mirror" \
  has "$uris" "'http://security-mirror.example.net/debian-security/dists/bookworm-security/main/source/Sources"
check "deb-src of a deb822 stanza with an inline key, cut to the release's suites" \
  has "$uris" "'http://inline.example.net/debian/dists/bookworm/main/source/Sources"
check "no binary index is read" lacks "$uris" "/binary-"
# An index that cannot be reached is not taken as read (apt-get update itself
# ends well on a network failure, keeping what it had).
saved_options=("${apt_options[@]}")
apt_options+=(-o Acquire::http::Proxy=http://127.0.0.1:9 -o Acquire::Retries=0)
read_index 2>"$tmp/unreachable.err"
check "an index that cannot be reached is not read" test $? -ne 0
check "... and apt's reason is said" has "$tmp/unreachable.err" "127.0.0.1:9"
apt_options=("${saved_options[@]}")
for host in commented.example.org disabled.example.org other.example.org skipped.example.org; do
  check "nothing from $host" lacks "$uris" "$host"
done
# Nor from any archive the machine does not name: only its own mirrors.
hosts=$(grep -oE "'[a-z]+://[^/']+" "$uris" | sort -u | tr '\n' ' ')
check "only the machine's mirrors are asked" \
  test "$hosts" = "'http://inline.example.net 'http://mirror.example.org 'http://security-mirror.example.net "
check "no trixie and no backports" eval '! grep -qE "dists/(trixie|bookworm-backports)/" "$uris"'
check "the one-line options are kept" \
  has "$apt_dir/sources.list.d/machine.list" "deb-src [arch=amd64 signed-by=$keyring] http://mirror.example.org/debian bookworm main contrib"
check "the deb822 Signed-By is kept" has "$apt_dir/sources.list.d/machine.sources" "Signed-By: $keyring"
check "the inline key is kept whole" has "$apt_dir/sources.list.d/machine.sources" " bWFkZSB1cCBmb3IgdGhlIHRlc3Q="
check "the list says the mirrors" has "$apt_dir/sources.txt" "deb-src http://security-mirror.example.net/debian-security bookworm-security main"
check "a one-line entry named twice is read once" \
  test "$(grep -c 'mirror.example.org/debian bookworm main contrib' "$apt_dir/sources.list.d/machine.list")" = 1

check "the scripts name no archive" eval '! grep -nE "[a-z]+://" "$root"/scripts/windows-deps*'

# No source of this release: a stop that names the files read.
printf 'deb http://mirror.example.org/debian trixie main\n' >"$tmp/trixie.list"
apt_source_list=$tmp/trixie.list apt_source_parts=$tmp/none prepare_apt_sources 2>"$tmp/none.err"
check "no source of the release stops" test $? -ne 0
check "... naming the file read and the release" eval 'has "$tmp/none.err" "$tmp/trixie.list" && has "$tmp/none.err" "Debian bookworm"'

# --- A Debian archive on disk ------------------------------------------------
archive=$tmp/archive
# <archive part> <suite> <package> <version> <upstream version>: a 3.0 (quilt)
# source package whose one patch adds a line to README.
add_package() {
  local part=$archive/$1 suite=$2 name=$3 version=$4 upstream=$5 pool work
  pool=$part/pool/main/${name:0:1}/$name
  work=$tmp/work-$name-$version
  mkdir -p "$pool" "$work/$name-$upstream" "$work/debian/patches" "$part/dists/$suite/main/source"
  echo "$name $upstream" >"$work/$name-$upstream/README"
  [ -f "$pool/${name}_$upstream.orig.tar.gz" ] ||
    tar -czf "$pool/${name}_$upstream.orig.tar.gz" -C "$work" "$name-$upstream"
  printf '%s\n' "--- a/README" "+++ b/README" "@@ -1 +1,2 @@" " $name $upstream" "+patched by Debian $version" \
    >"$work/debian/patches/readme.patch"
  echo readme.patch >"$work/debian/patches/series"
  mkdir -p "$work/debian/source" && echo "3.0 (quilt)" >"$work/debian/source/format"
  tar -cJf "$pool/${name}_${version#*:}.debian.tar.xz" -C "$work" debian
  local files=("${name}_$upstream.orig.tar.gz" "${name}_${version#*:}.debian.tar.xz")
  # A checksum line per file of the pool, as Debian's indexes write them.
  sums() {
    local tool=$1 f
    shift
    for f; do echo " $($tool <"$pool/$f" | cut -d' ' -f1) $(stat -c %s "$pool/$f") $f"; done
  }
  {
    echo "Format: 3.0 (quilt)"
    echo "Source: $name"
    echo "Version: $version"
    echo "Checksums-Sha256:"
    sums sha256sum "${files[@]}"
    echo "Files:"
    sums md5sum "${files[@]}"
  } >"$pool/${name}_${version#*:}.dsc"
  files=("${name}_${version#*:}.dsc" "${files[@]}")
  {
    echo "Package: $name"
    echo "Binary: $name"
    echo "Version: $version"
    echo "Maintainer: Tester <tester@example.org>"
    echo "Architecture: any"
    echo "Format: 3.0 (quilt)"
    echo "Directory: pool/main/${name:0:1}/$name"
    echo "Files:"
    sums md5sum "${files[@]}"
    echo "Checksums-Sha256:"
    sums sha256sum "${files[@]}"
    echo
  } >>"$part/dists/$suite/main/source/Sources"
}
# The Release files of every suite, once the packages are in.
write_releases() {
  local dists suite
  for dists in "$archive"/*/dists/*; do
    suite=${dists##*/}
    {
      echo "Suite: $suite"
      echo "Codename: $suite"
      echo "Date: $(LC_ALL=C date -u -R)"
      echo "Components: main"
      echo "SHA256:"
      echo " $(sha256sum <"$dists/main/source/Sources" | cut -d' ' -f1) $(stat -c %s "$dists/main/source/Sources") main/source/Sources"
    } >"$dists/Release"
  done
}
add_package debian bookworm alpha 1.0-1 1.0
add_package debian bookworm beta 2.0-1 2.0
add_package debian-security bookworm-security beta 2.0-1+deb12u1 2.0
add_package debian bookworm gamma 1:3.0-1 3.0
write_releases
chmod -R a+rX "$archive"
# As on a mirror that lacks some files: beta's security update has no Debian
# part, gamma has only its upstream tarball.
missing=$tmp/missing
mkdir -p "$missing"
mv "$archive/debian-security/pool/main/b/beta/beta_2.0-1+deb12u1.debian.tar.xz" "$missing/"
mv "$archive/debian/pool/main/g/gamma/gamma_3.0-1.debian.tar.xz" "$missing/"

# The machine names the archive in both forms.
etc=$tmp/etc-apt-file
mkdir -p "$etc/parts"
echo "deb [trusted=yes] file:$archive/debian bookworm main" >"$etc/sources.list"
printf '%s\n' "Types: deb" "URIs: file:$archive/debian-security" "Suites: bookworm-security" "Components: main" \
  "Trusted: yes" >"$etc/parts/security.sources"
apt_source_list=$etc/sources.list
apt_source_parts=$etc/parts
apt_dir=$tmp/cache/apt-sources
src_dir=$tmp/cache/windows-deps-sources
pins_file=$tmp/pins
sources=(alpha beta gamma)
pin() { printf '%s\n' "# pins" "release bookworm" "alpha ${1:-1.0-1}" "beta 2.0-1+deb12u1" "gamma 1:3.0-1" >"$pins_file"; }
pin
toolchain_text="x86_64-w64-mingw32-gcc-posix (GCC) 12-posix
x86_64-w64-mingw32-g++-posix (GCC) 12-posix"
scripts=("$root/scripts/windows-deps.sh" "$root/scripts/windows-deps-lib.sh")

# Resolves the pins as the script does: output in $tmp/<name>.out.
resolve() { # <name>
  {
    read_pins && prepare_apt_sources && read_index && fetch_sources
  } >"$tmp/$1.out" 2>&1
}
key_now() { prefix_key "$resolution/resolved.txt" "$toolchain_text" "${scripts[@]}"; }

# --- 2. Fallbacks said and recorded; the key names what was fetched --------
resolve first
check "the sources with fallbacks resolve" test $? -eq 0
sed 's/^/    /' "$tmp/first.out"
out=$tmp/first.out
check "the fallback of beta is said" has "$out" "FALLBACK beta: 2.0-1+deb12u1 cannot be fetched with Debian's part, taking 2.0-1 with Debian's patches"
check "... with apt's reason" has "$out" "beta_2.0-1+deb12u1.debian.tar.xz: File not found"
check "the fallback of gamma is said" has "$out" "FALLBACK gamma: 1:3.0-1 cannot be fetched with Debian's part, taking the upstream tarball of 1:3.0-1 alone"
check "alpha takes no fallback" lacks "$out" "FALLBACK alpha"
check "what was fetched" diff <(printf '%s\n' "alpha 1.0-1 debian-patches=applied" "beta 2.0-1 debian-patches=applied" \
  "gamma 1:3.0-1 debian-patches=not-applied") "$resolution/resolved.txt"
key_fallback=$(key_now)

prefix=$tmp/cache/windows-deps/$key_fallback
mkdir -p "$prefix"
write_record "$prefix" "$key_fallback" "$toolchain_text"
record=$prefix/built-from.txt
sed 's/^/    /' "$record"
check "the record names the key" has "$record" "key: $key_fallback"
check "the record names beta's fallback and why" \
  has "$record" "beta: pinned 2.0-1+deb12u1; built 2.0-1 with Debian's patches. Why: 2.0-1+deb12u1: beta_2.0-1+deb12u1.debian.tar.xz: File not found"
check "the record names gamma's fallback" \
  has "$record" "gamma: pinned 1:3.0-1; built the upstream tarball of 1:3.0-1 alone, without Debian's patches"
check "the record names the sources read" has "$record" "deb-src file:$archive/debian-security bookworm-security main"
check "the record names the files built" has "$record" "$(sha256sum <"$archive/debian/pool/main/b/beta/beta_2.0-1.dsc" | cut -d' ' -f1)  beta_2.0-1.dsc"
check "the failed attempt's log is kept" has "$prefix/fetch-logs/beta_2.0-1+deb12u1.log" "beta_2.0-1+deb12u1.debian.tar.xz"
check "so is the first attempt at gamma" test -s "$prefix/fetch-logs/gamma_3.0-1.log"
say_fallbacks "$prefix" 2>"$tmp/reuse.out"
check "a prefix that serves again says its fallbacks" has "$tmp/reuse.out" "beta: pinned 2.0-1+deb12u1; built 2.0-1"

# What the build unpacks: Debian's patches applied, or the upstream alone.
if command -v dpkg-source >/dev/null; then
  (cd "$tmp" && unpack_source beta 2.0-1 applied unpacked-beta >/dev/null 2>&1)
  check "beta unpacks with Debian's patch applied" has "$tmp/unpacked-beta/README" "patched by Debian 2.0-1"
fi
(cd "$tmp" && unpack_source gamma 1:3.0-1 not-applied unpacked-gamma)
check "gamma unpacks its upstream tarball alone" eval 'has "$tmp/unpacked-gamma/README" "gamma 3.0" &&
  lacks "$tmp/unpacked-gamma/README" "patched" && test ! -e "$tmp/unpacked-gamma/debian"'

resolve again
check "fetching again gives the same key" test "$(key_now)" = "$key_fallback"

# The mirror gets beta's Debian part: the key changes with what is fetched.
mv "$missing/beta_2.0-1+deb12u1.debian.tar.xz" "$archive/debian-security/pool/main/b/beta/"
resolve mended
check "beta's pinned version resolves" has "$resolution/resolved.txt" "beta 2.0-1+deb12u1 debian-patches=applied"
check "... without a fallback" lacks "$tmp/mended.out" "FALLBACK beta"
key_mended=$(key_now)
check "the key differs when the fetched versions differ" test "$key_mended" != "$key_fallback"
# Patched or not is part of the key too.
sed 's/^gamma .*/gamma 1:3.0-1 debian-patches=applied/' "$resolution/resolved.txt" >"$tmp/patched.txt"
check "the key differs when Debian's patches are applied or not" \
  test "$(prefix_key "$tmp/patched.txt" "$toolchain_text" "${scripts[@]}")" != "$key_mended"
check "the key differs with the toolchain" \
  test "$(prefix_key "$resolution/resolved.txt" "other" "${scripts[@]}")" != "$key_mended"

# --- 3. Stops -----------------------------------------------------------------
TARVEL_WINDOWS_DEPS_STRICT=1 resolve strict
check "a fallback under TARVEL_WINDOWS_DEPS_STRICT=1 stops" test $? -ne 0
check "... naming the package and why" \
  has "$tmp/strict.out" "gamma: 1:3.0-1 cannot be fetched with Debian's part, and TARVEL_WINDOWS_DEPS_STRICT=1 allows no fallback. Why: 1:3.0-1: gamma_3.0-1.debian.tar.xz: File not found"
check "... and only that package" lacks "$tmp/strict.out" "beta:"
pin 0.9-1
resolve newer
check "a newer version than the pinned one stops" test $? -ne 0
check "... naming both" has "$tmp/newer.out" "alpha: Debian offers 1.0-1, newer than the 0.9-1 this tree builds"
pin
resolve back
check "the pins resolve again" test $? -eq 0
key_online=$(key_now)

# A fetch that fails for want of the network stops rather than falls back;
# the archive's own answer that a file is not there lets it fall back.
while IFS='|' read -r network line; do
  printf '%s\n' "Err:1 http://mirror.example.org/debian bookworm/main beta 2.0-1 (dsc)" "$line" >"$tmp/attempt.log"
  if network_failure "$tmp/attempt.log"; then said=yes; else said=no; fi
  check "\"${line#*  }\" is a network failure: $network" test "$said" = "$network"
done <<'EOF'
no|E: Failed to fetch http://mirror.example.org/debian/pool/main/b/beta/beta_2.0-1.dsc  404  Not Found [IP: 192.0.2.1 80]
no|E: Failed to fetch file:/srv/debian/pool/main/b/beta/beta_2.0-1.dsc  File not found - /srv/debian/pool/main/b/beta/beta_2.0-1.dsc (2: No such file or directory)
no|E: Failed to fetch http://mirror.example.org/debian/pool/main/b/beta/beta_2.0-1.dsc  Hash Sum mismatch
yes|E: Failed to fetch http://mirror.example.org/debian/pool/main/b/beta/beta_2.0-1.dsc  Could not resolve 'mirror.example.org'
yes|E: Failed to fetch http://mirror.example.org/debian/pool/main/b/beta/beta_2.0-1.dsc  Could not connect to 192.0.2.9:3142 (192.0.2.9). - connect (111: Connection refused)
yes|E: Failed to fetch http://mirror.example.org/debian/pool/main/b/beta/beta_2.0-1.dsc  503  Service Unavailable [IP: 192.0.2.9 3142]
EOF

# --- 4. Offline -----------------------------------------------------------------
mv "$archive" "$tmp/archive-away"
read_pins && prepare_apt_sources
read_index 2>"$tmp/offline.out"
check "offline, the index cannot be read" test $? -ne 0
resolution=""
check "offline, the last resolution of these pins serves" last_resolution
check "... with the key they had online" test "$(key_now)" = "$key_online"
pin 1.0-2
check "offline, other pins find none" eval '! last_resolution'

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
