// A long session in the running program's own composition: one connection on
// an adapter row, then 100 program downloads of 256 KiB one after another, as
// the download page runs them, in one process (the stand-in driver of the
// row, the built-in simulated ECU on the timed 500 kbit/s bus, the virtual
// clock). One iteration is one download; the host time per iteration is the
// program's and the simulation's own cost of a download.
//
// Counters:
//   heap_MiB_before/after  heap in use after the connection and one download,
//                          and after the 100 downloads
//   rss_MiB_before/after   resident memory at the same two points
//   slowest_download_ms    host time of the slowest of the 100
//   longest_pause_ms       the longest host time between two frames of one
//                          TransferData block (the ECU drops a block at 1000)
#include "BlockWatch.h"
#include "CanAdapterSwitch.h"
#include "GlobalsReset.h"
#include "HeapInUse.h"
#include "ProgramComposition.h"
#include "SimBuiltInWorld.h"
#include "SimEcu.h"
#include "TimedDownload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr size_t kImageBytes = 256 * 1024;
constexpr int kDownloads = 100;

double MiB(size_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Resident memory from /proc, 0 where there is none.
size_t ResidentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
    std::fclose(f);
    return read == 2 ? size_t(resident) * 4096u : 0;
}

bool Download(const tarvel_test::ProgramComposition& program, const tarvel::SoftwareImage& image)
{
    DownloadPageLogic page(program.Context());
    page.OnStartDownload();
    const bool ok = !page.State().messages.empty() && page.State().messages.back() == "Download Success" &&
                    sim::BuiltInEcu() && sim::BuiltInEcu()->DownloadedImage() == image.bytes;
    return ok;
}

void BM_HundredDownloadsInOneSession(benchmark::State& state)
{
    const int row = static_cast<int>(state.range(0));
    state.SetLabel(tarvel::CanAdapterRows()[row].DisplayName);
    tarvel_test::ResetAllGlobals();
    tarvel_test::ProgramComposition program;
    if (!program.Connect(row, 0)) {
        state.SkipWithError("no connection");
        return;
    }
    const auto image = tarvel_test::DownloadImage(kImageBytes);
    tarvel::CommitSoftwareImage(image);
    tarvel_test::BlockWatch watch(program.BusOfBaudRow(0));
    if (!Download(program, image)) {
        state.SkipWithError("the first download failed");
        return;
    }
    program.clock.Advance(10000);
    watch.Take();
    const size_t heapBefore = tarvel_test::HeapInUse();
    const size_t rssBefore = ResidentBytes();
    double slowestMs = 0;
    double longestPauseMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = Download(program, image);
        slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                                   start)
                                            .count());
        if (!ok) {
            state.SkipWithError("a download failed");
            return;
        }
        longestPauseMs = std::max(longestPauseMs, watch.Take().longestHostGapMs);
        program.clock.Advance(10000);
    }
    state.counters["heap_MiB_before"] = MiB(heapBefore);
    state.counters["heap_MiB_after"] = MiB(tarvel_test::HeapInUse());
    state.counters["rss_MiB_before"] = MiB(rssBefore);
    state.counters["rss_MiB_after"] = MiB(ResidentBytes());
    state.counters["slowest_download_ms"] = slowestMs;
    state.counters["longest_pause_ms"] = longestPauseMs;
}
// One row per stand-in driver library: ControlCAN, CANlib, the XL driver.
BENCHMARK(BM_HundredDownloadsInOneSession)
    ->ArgName("adapter_row")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kDownloads);

} // namespace

BENCHMARK_MAIN();
