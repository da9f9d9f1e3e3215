// A long day at the station in the running program's own composition (the
// adapter switch, the stand-in driver of the row, the built-in simulated ECU
// on the timed virtual buses): one connection, one program download of
// 256 KiB after another. Whatever the program does per frame must leave
// nothing behind, and no TransferData block may pause longer than the ECU
// waits for its next consecutive frame (N_Cr), neither on the bus nor in the
// host time the program takes to send it. Virtual time: the bus time of the
// downloads passes without waiting.
#include "BlockWatch.h"
#include "HeapInUse.h"
#include "IsoTpServer.h"
#include "ProgramComposition.h"
#include "SimBuiltInWorld.h"
#include "SimEcu.h"
#include "TimedDownload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr size_t kImageBytes = 256 * 1024;
constexpr uint64_t kBlocksPerDownload = kImageBytes / 1024;  // the ECU takes 1024 bytes a block
// The heap is taken as the session's level after these downloads: by then
// everything that is kept, and bounded, is full (the ECU keeps its last 4096
// requests, some sixteen downloads' worth).
constexpr int kWarmUp = 17;
constexpr int kDownloads = 22;
// What the heap may grow by over the downloads after the level: far less
// than one download's frames would take, were anything kept per frame.
constexpr double kHeapGrowthAllowedKiB = 256;

struct SessionCase {
    int adapterRow;
    const char* driver;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.driver << " (row " << c.adapterRow << ")"; }

class LongSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(LongSession, DownloadAfterDownloadKeepsTheHeapFlatAndNoBlockPauses)
{
    tarvel_test::ProgramComposition program;
    ASSERT_TRUE(program.Connect(GetParam().adapterRow, 0));
    sim::SimEcu* ecu = sim::BuiltInEcu();
    ASSERT_NE(ecu, nullptr);
    const auto image = tarvel_test::DownloadImage(kImageBytes);
    tarvel::CommitSoftwareImage(image);
    const double nCrMs = double(sim::IsoTpServer::Settings{}.consecutiveTimeoutUs) / 1000.0;

    tarvel_test::BlockWatch watch(program.BusOfBaudRow(0));
    size_t heapAtLevel = 0;
    double longestHostPauseMs = 0;
    for (int n = 1; n <= kDownloads; ++n) {
        SCOPED_TRACE("download " + std::to_string(n));
        {
            DownloadPageLogic page(program.Context());
            page.OnStartDownload();
            ASSERT_FALSE(page.State().messages.empty());
            ASSERT_EQ(page.State().messages.back(), "Download Success");
        }
        ASSERT_TRUE(ecu->DownloadedImage() == image.bytes);
        const tarvel_test::BlockWatch::Figures f = watch.Take();
        // Every block went over once, and none waited for a frame as long as
        // the ECU waits before it drops the block.
        EXPECT_EQ(f.blocks, kBlocksPerDownload);
        EXPECT_LT(double(f.longestBusGapUs) / 1000.0, nCrMs);
        EXPECT_LT(f.longestHostGapMs, nCrMs);
        longestHostPauseMs = std::max(longestHostPauseMs, f.longestHostGapMs);
        program.clock.Advance(10000);
        if (n == kWarmUp)
            heapAtLevel = tarvel_test::HeapInUse();
    }
    const size_t heapAtEnd = tarvel_test::HeapInUse();
    const double grownKiB = (double(heapAtEnd) - double(heapAtLevel)) / 1024.0;
    std::printf("%s: heap %.0f KiB after download %d, %.0f KiB after download %d (%+.0f KiB); longest host pause "
                "within a block %.1f ms\n",
                GetParam().driver, double(heapAtLevel) / 1024.0, kWarmUp, double(heapAtEnd) / 1024.0, kDownloads,
                grownKiB, longestHostPauseMs);
    if (!tarvel_test::HeapInUseKnown()) {
        GTEST_SKIP() << "the heap in use is not known on this platform";
    }
    EXPECT_LT(grownKiB, kHeapGrowthAllowedKiB) << "over " << kDownloads - kWarmUp << " downloads";
}

// One row per stand-in driver library: ControlCAN, CANlib, the XL driver.
INSTANTIATE_TEST_SUITE_P(DriverRows, LongSession,
                         ::testing::Values(SessionCase{0, "ControlCAN"}, SessionCase{2, "CANlib"},
                                           SessionCase{3, "XL"}),
                         [](const auto& info) { return std::string(info.param.driver); });

} // namespace
