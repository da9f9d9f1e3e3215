#!/usr/bin/env bash
# Runs the download benchmark (bench/download, a 256 KiB program download on
# the 500 kbit/s bus through the program's whole client stack, on the
# virtual clock) built for Linux and for Windows (under Wine) in one run, and
# prints their bus load side by side. Fails when the Windows program's
# figures differ from the Linux program's, or when a download with the
# ECU's long blocks (4095 bytes) keeps the bus busy less than 95% of its
# time. With 258-byte blocks each block's turnarounds (the flow control, the
# answer) weigh more, on both alike; that row is shown, not judged.
#   scripts/bench-download.sh            builds bench_download in build/ and build-win/ first
#   scripts/bench-download.sh --no-build uses what is built
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux_build=${TARVEL_BUILD_DIR:-build}
win_build=${TARVEL_WIN_BUILD_DIR:-build-win}
minimum=95

if [ "${1:-}" != --no-build ]; then
  [ -d "$linux_build" ] || scripts/build.sh >/dev/null
  [ -d "$win_build" ] || scripts/build-windows.sh >/dev/null
  cmake --build "$linux_build" -j 4 --target bench_download >/dev/null
  cmake --build "$win_build" -j 4 --target bench_download >/dev/null
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-bench-download.XXXXXX")
trap 'rm -rf "$out"' EXIT

# Linux.
(cd "$linux_build/bin" && ./bench_download --benchmark_out="$out/linux.json" --benchmark_out_format=json \
  >"$out/linux.txt" 2>&1) || { cat "$out/linux.txt" >&2; exit 1; }

# Windows, under Wine in the build's own prefix.
export WINEPREFIX=${WINEPREFIX:-$root/$win_build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
scripts/wine-prefix.sh "$WINEPREFIX"
winjson=$(winepath -w "$out/windows.json")
(cd "$win_build/bin" && wine ./bench_download.exe --benchmark_out="$winjson" --benchmark_out_format=json \
  >"$out/windows.txt" 2>&1) || true
if [ ! -s "$out/windows.json" ]; then
  cat "$out/windows.txt" >&2
  echo "bench_download.exe wrote no result under Wine" >&2
  exit 1
fi

python3 - "$out/linux.json" "$out/windows.json" "$minimum" <<'PY'
import json, sys
linux, windows, minimum = sys.argv[1], sys.argv[2], float(sys.argv[3])
def rows(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            out[b["name"]] = None
        else:
            out[b["name"]] = b
    return out
l, w = rows(linux), rows(windows)
print(f"{'benchmark':<44} {'Linux bus load':>15} {'Windows (Wine)':>15} {'sim s L/W':>14} {'host ms L/W':>14}")
ok = True
for name in l:
    a, b = l[name], w.get(name)
    if a is None or b is None:
        print(f"{name:<44} {'error' if a is None else '':>15} {'error' if b is None else '':>15}")
        ok = False
        continue
    la, wa = a["bus_load_pct"], b["bus_load_pct"]
    judged = "max_block:4095" in name
    print(f"{name:<44} {la:>14.2f}% {wa:>14.2f}% {a['sim_seconds']:>6.2f}/{b['sim_seconds']:<6.2f}"
          f" {a['real_time']:>6.0f}/{b['real_time']:<6.0f}{'' if judged else '  (shown, not judged)'}")
    ok = ok and abs(la - wa) < 0.01 and a["frames"] == b["frames"]
    if judged:
        ok = ok and la >= minimum and wa >= minimum
print(f"Windows as Linux, and long blocks at {minimum:.0f}% of the bus or more: {'yes' if ok else 'NO'}")
sys.exit(0 if ok else 1)
PY
