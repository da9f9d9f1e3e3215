#!/usr/bin/env bash
# Runs one Windows test program under Wine and judges it by GoogleTest's own
# result, never by Wine's exit code (Wine may exit 0 after a crash):
#   wine-test.sh <program.exe> [arguments...]
# ctest calls it for every Windows test program (the cross-compiling
# emulator). The program passes when its XML result exists, names every test
# it ran, and none of them failed. One line per program says how many tests
# passed, failed and were skipped, and every skip gives its reason.
#
# Environment: WINEPREFIX (made by scripts/wine-prefix.sh); TARVEL_WINE_DESKTOP
# set to WIDTHxHEIGHT runs the program on a Wine desktop of that size, so that
# it sees a screen of that size.
set -uo pipefail
program=$1
shift
name=$(basename "$program" .exe)

export WINEDEBUG=${WINEDEBUG:--all}
# Wine names files on the Linux side in the locale's character set: without
# UTF-8 a file or folder named in another script ("Jürgen Тарвел 测试") cannot
# be made at all.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
# No Mono or Gecko installer questions; nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

results=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-wine-test.XXXXXX")
trap 'rm -rf "$results"' EXIT
xml=$results/result.xml

# shellcheck source=scripts/wine-lib.sh
source "$(dirname "$0")/wine-lib.sh"

case $xml in
  /*) ;;
  *) xml=$(pwd)/$xml ;;
esac
if ! winxml=$(windows_name "$xml" "$name"); then
  echo "$name: FAILED: the result file $xml has no Windows name: the prefix ${WINEPREFIX:-$HOME/.wine} has no drive for / and winepath gave no drive path" >&2
  exit 1
fi

command=(wine "$program" "--gtest_output=xml:$winxml" "$@")
if [ -n "${TARVEL_WINE_DESKTOP:-}" ]; then
  command=(wine explorer "/desktop=tarvel-$$,$TARVEL_WINE_DESKTOP" "$program" "--gtest_output=xml:$winxml" "$@")
fi
# The first Wine program of a prefix starts the prefix's server and system
# processes (services.exe, explorer.exe, winedevice.exe...), and they keep
# its standard error until the last program of the prefix has ended: ctest,
# which reads a test's output to its end, would wait for every test that
# runs beside this one. So the program writes into a file of its own, shown
# as it grows and for no longer than the program runs.
output=$results/output.log
"${command[@]}" </dev/null >"$output" 2>&1 &
wine_pid=$!
tail -n +1 -s 0.2 -f --pid="$wine_pid" "$output"
wait "$wine_pid"
wine_status=$?

if [ ! -s "$xml" ]; then
  echo "$name: FAILED: no GoogleTest result (Wine exit status $wine_status): the program crashed or was stopped before its end" >&2
  exit 1
fi

# One test case per <testcase ...> element: its result, a <failure> inside it,
# or a <skipped message="..."> inside it.
summary=$(awk '
  function attr(line, key,    m) {
    if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
    return ""
  }
  function finish() {
    if (current == "") return
    if (failed_now) { failed++; failed_names = failed_names "\n  failed: " current }
    else if (skipped_now) { skipped++; skipped_names = skipped_names "\n  skipped: " current ": " reason }
    else if (ran_now) passed++
    current = ""
  }
  /<testcase / {
    finish()
    current = attr($0, "classname") "." attr($0, "name")
    ran_now = attr($0, "status") == "run"
    skipped_now = attr($0, "result") == "skipped"
    failed_now = 0; reason = ""
    if ($0 ~ /\/>[[:space:]]*$/) finish()
    next
  }
  /<failure / { failed_now = 1 }
  /<skipped / { skipped_now = 1; reason = attr($0, "message") }
  /<\/testcase>/ { finish() }
  END {
    finish()
    printf "%d %d %d%s%s\n", passed, failed, skipped, failed_names, skipped_names
  }' "$xml")
read -r passed failed skipped <<<"$(head -n 1 <<<"$summary")"
details=$(tail -n +2 <<<"$summary")

if ! grep -q "<testsuites" "$xml" || ! grep -q "</testsuites>" "$xml"; then
  echo "$name: FAILED: the GoogleTest result is incomplete" >&2
  exit 1
fi
echo "$name: $passed passed, $failed failed, $skipped skipped (under Wine)"
[ -n "$details" ] && printf '%s\n' "$details" | sed 's/&quot;/"/g; s/&apos;/'"'"'/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
if [ "$failed" -ne 0 ] || [ $((passed + skipped)) -eq 0 ]; then
  exit 1
fi
exit 0
