// The GUI's message pump (shell/WxPump) with a real event loop: work a wait
// hands over goes on while a handler the wait dispatched holds the thread in
// a loop of its own (a box left open over a UDS wait), at the pace the work
// asks for.
//
// The wx environment is started by LabelControlsTest.cpp's global environment.
#include "WxPump.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Hands `work` over, then pumps as a wait does while a handler holds the
// thread in a loop of its own for `holdMs`; returns when the handler has
// returned.
void HoldWhileWorkIsHandedOver(tarvel::WxPump& pump, const tarvel::HeldWork& work, int holdMs)
{
    pump.SetHeldWork(work);
    bool held = false;
    wxTheApp->CallAfter([&held, holdMs] {
        wxGUIEventLoop loop;
        wxTimer end;
        end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        end.StartOnce(holdMs);
        loop.Run();
        held = true;
    });
    for (int i = 0; i < 100 && !held; ++i)
        pump.PumpPending();
    pump.SetHeldWork({});
    ASSERT_TRUE(held) << "the wait's pump never dispatched the handler";
}

// The keep-alive's pace once an answer is in (its next TesterPresent is
// seconds away) is the work's to say: the pump runs it again only when the
// time it returned has passed, not every millisecond.
TEST(WxPump, HeldWorkRunsAgainOnlyAfterTheTimeItAsks)
{
    constexpr uint32_t kPaceMs = 40;
    tarvel::WxPump pump;
    std::vector<SteadyClock::time_point> runs;
    HoldWhileWorkIsHandedOver(
        pump,
        [&runs] {
            runs.push_back(SteadyClock::now());
            return kPaceMs;
        },
        300);
    // It goes on while the handler holds the thread.
    ASSERT_GE(runs.size(), 3u);
    // A timer of the event loop never fires early (a millisecond for the
    // rounding of its clock).
    long shortest = kPaceMs;
    for (size_t i = 1; i < runs.size(); ++i)
        shortest = std::min<long>(
            shortest, std::chrono::duration_cast<std::chrono::milliseconds>(runs[i] - runs[i - 1]).count());
    EXPECT_GE(shortest, static_cast<long>(kPaceMs) - 1) << runs.size() << " runs in 300 ms";
}

// Work that asks for its millisecond pace (a message in flight) gets it.
TEST(WxPump, HeldWorkThatAsksForAMillisecondRunsOften)
{
    tarvel::WxPump pump;
    int runs = 0;
    HoldWhileWorkIsHandedOver(
        pump,
        [&runs] {
            ++runs;
            return 1u;
        },
        200);
    // Many times in 200 ms, far more than the 40 ms pace above would give.
    EXPECT_GT(runs, 10);
}

// Only a handler dispatched by a pumped wait can hold that wait: while the
// main loop turns with no wait below it, the work is not run.
TEST(WxPump, HeldWorkWaitsForAPumpedWait)
{
    tarvel::WxPump pump;
    int runs = 0;
    pump.SetHeldWork([&runs] {
        ++runs;
        return 1u;
    });
    for (int i = 0; i < 20; ++i) {
        wxMilliSleep(2);
        wxTheApp->Yield(true);
    }
    EXPECT_EQ(runs, 0);
    // The same work runs as soon as a wait pumps and a handler holds it.
    HoldWhileWorkIsHandedOver(
        pump,
        [&runs] {
            ++runs;
            return 1u;
        },
        50);
    EXPECT_GT(runs, 0);
}

} // namespace
