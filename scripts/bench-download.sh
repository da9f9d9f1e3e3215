#!/usr/bin/env bash
# Runs the benchmark of the program a user runs (bench/program: the program
# with its window and the built-in simulated ECU at real time, a 256 KiB
# download through the download page, a box held over a block's wait, the
# recorder read against its model), built for Linux (on an xvfb screen of
# 1024 x 768) and for Windows (under Wine, on a Wine desktop of that size),
# and prints their figures side by side, with the load of the machine before
# and after each run. Fails when a download with the default ECU's 1026-byte
# blocks keeps the bus busy less than 95% of its transfer, or a recorder read
# takes more than 1.2 times its model, on either.
#   scripts/bench-download.sh                builds bench_program in build/ and build-win/ first
#   scripts/bench-download.sh --no-build     uses what is built
#   scripts/bench-download.sh --beside N     runs N busy processes beside it (other work on the machine)
#   scripts/bench-download.sh --only linux   (or windows) runs one of them
#   scripts/bench-download.sh --filter RE    runs the rows whose names match RE
#   scripts/bench-download.sh --out DIR      keeps the results (JSON and output of each) in DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=scripts/wine-lib.sh
source scripts/wine-lib.sh
linux_build=${TARVEL_BUILD_DIR:-build}
win_build=${TARVEL_WIN_BUILD_DIR:-build-win}
build=1 beside=0 only="" filter="" keep=""
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0 ;;
    --beside) beside=$2; shift ;;
    --only) only=$2; shift ;;
    --filter) filter=$2; shift ;;
    --out) keep=$2; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
run_linux=1 run_windows=1
[ "$only" = windows ] && run_linux=0
[ "$only" = linux ] && run_windows=0

if [ $build -eq 1 ]; then
  if [ $run_linux -eq 1 ]; then
    [ -d "$linux_build" ] || scripts/build.sh >/dev/null
    cmake --build "$linux_build" -j 4 --target bench_program >/dev/null
  fi
  if [ $run_windows -eq 1 ]; then
    [ -d "$win_build" ] || scripts/build-windows.sh >/dev/null
    cmake --build "$win_build" -j 4 --target bench_program >/dev/null
  fi
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-bench-download.XXXXXX")
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
finish() {
  stop_busy
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp "$out"/* "$keep"/ 2>/dev/null || true
  fi
  rm -rf "$out"
}
trap finish EXIT
start_busy() {
  for _ in $(seq 1 "$beside"); do
    (while :; do :; done) &
    busy+=($!)
  done
}
arguments=()
[ -n "$filter" ] && arguments+=("--benchmark_filter=$filter")

load() { cut -d' ' -f1-3 /proc/loadavg; }

if [ $run_linux -eq 1 ]; then
  echo "load before the Linux run: $(load)" | tee "$out/linux.load"
  start_busy
  (cd "$linux_build/bin" && xvfb-run -a -s "-screen 0 1024x768x24" ./bench_program \
    --benchmark_out="$out/linux.json" --benchmark_out_format=json "${arguments[@]}" >"$out/linux.txt" 2>&1) ||
    { cat "$out/linux.txt" >&2; exit 1; }
  stop_busy
  echo "load after the Linux run: $(load)" | tee -a "$out/linux.load"
fi

if [ $run_windows -eq 1 ]; then
  export WINEPREFIX=${WINEPREFIX:-$root/$win_build/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  scripts/wine-prefix.sh "$WINEPREFIX"
  winjson=$(windows_name "$out/windows.json") || { echo "no Windows name for $out/windows.json" >&2; exit 1; }
  echo "load before the Windows run: $(load)" | tee "$out/windows.load"
  start_busy
  (cd "$win_build/bin" && xvfb-run -a -s "-screen 0 1024x768x24" \
    wine explorer "/desktop=tarvel-bench-$$,1024x768" bench_program.exe \
    --benchmark_out="$winjson" --benchmark_out_format=json "${arguments[@]}" >"$out/windows.txt" 2>&1) || true
  stop_busy
  echo "load after the Windows run: $(load)" | tee -a "$out/windows.load"
  if [ ! -s "$out/windows.json" ]; then
    cat "$out/windows.txt" >&2
    echo "bench_program.exe wrote no result under Wine" >&2
    exit 1
  fi
fi
[ "$beside" -gt 0 ] && echo "$beside busy processes ran beside each run"

python3 - "$out/linux.json" "$out/windows.json" <<'PY'
import json, os, sys

def rows(path):
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    return {b["name"].replace("/iterations:1/manual_time", ""): b for b in data["benchmarks"]}

linux, windows = rows(sys.argv[1]), rows(sys.argv[2])
names = list(linux) or list(windows)
for name in windows:
    if name not in names:
        names.append(name)

def cell(row, key, fmt):
    if row is None:
        return "-"
    if row.get("error_occurred"):
        return "error"
    value = row.get(key)
    return "-" if value is None else fmt.format(value)

def pair(name, key, fmt):
    return f"{cell(linux.get(name), key, fmt)} / {cell(windows.get(name), key, fmt)}"

def section(title, prefix, columns):
    chosen = [n for n in names if n.startswith(prefix)]
    if not chosen:
        return
    print(f"\n{title} (Linux / Windows under Wine)")
    print(f"{'row':<52}" + "".join(f"{c[0]:>26}" for c in columns))
    for name in chosen:
        print(f"{name:<52}" + "".join(f"{pair(name, c[1], c[2]):>26}" for c in columns))
    for name in chosen:
        for side, table in (("Linux", linux), ("Windows", windows)):
            row = table.get(name)
            if row is not None and row.get("error_occurred"):
                print(f"  {name} on {side}: {row.get('error_message')}")

section("Download of 256 KiB through the download page", "BM_Download/", [
    ("bus load %", "bus_load_pct", "{:.1f}"),
    ("click to box s", "click_to_box_s", "{:.2f}"),
    ("block host ms", "block_host_ms", "{:.2f}"),
    ("turnaround ms", "turnaround_ms", "{:.2f}"),
    ("first frame ms", "wait_first_frame_ms", "{:.2f}"),
    ("drawing ms", "drawing_ms", "{:.0f}"),
])
section("Where the block's host time went, per block in ms", "BM_Download/", [
    ("block bus ms", "block_bus_ms", "{:.2f}"),
    ("between frames ms", "wait_frames_ms", "{:.2f}"),
    ("render ms", "render_ms", "{:.0f}"),
    ("events ms", "events_ms", "{:.0f}"),
    ("world late avg ms", "world_late_avg_ms", "{:.3f}"),
])
section("A box held over a block's wait", "BM_HeldWait/", [
    ("held bus load %", "held_bus_load_pct", "{:.1f}"),
    ("exchange ms", "held_exchange_ms", "{:.1f}"),
    ("flow control to frames ms", "flow_control_to_frames_ms", "{:.1f}"),
    ("held flow controls", "held_flow_controls", "{:.0f}"),
])
section("Recorder read of 600 trips", "BM_RecorderRead", [
    ("real s", "real_s", "{:.2f}"),
    ("model s", "model_s", "{:.2f}"),
    ("real / model", "real_to_model", "{:.3f}"),
    ("bus share %", "bus_share_pct", "{:.1f}"),
    ("world late avg ms", "world_late_avg_ms", "{:.3f}"),
])

ok = True
judged = []
for table, side in ((linux, "Linux"), (windows, "Windows")):
    if not table:
        continue
    row = table.get("BM_Download/max_block:1026/kbit:500/tick_us:0/precise_sleeps:0")
    if row is not None:
        good = not row.get("error_occurred") and row.get("bus_load_pct", 0) >= 95
        judged.append(f"{side}: 1026-byte blocks at {cell(row, 'bus_load_pct', '{:.1f}')}% of the bus")
        ok = ok and good
    row = table.get("BM_RecorderRead")
    if row is not None:
        good = not row.get("error_occurred") and row.get("real_to_model", 99) <= 1.2
        judged.append(f"{side}: recorder read at {cell(row, 'real_to_model', '{:.3f}')} times its model")
        ok = ok and good
print()
for line in judged:
    print(line)
print(f"At least 95% of the bus and within 1.2 times the model: {'yes' if ok else 'NO'}")
sys.exit(0 if ok else 1)
PY
