// Windows ends Sleep() and timed waits on a tick of its timer, about
// 15.6 ms unless a program asks for a finer period, and fires a window timer
// no sooner than 10 ms after it was set, on such a tick. The program asks
// for 1 ms while an adapter is open and sleeps on precise timers where the
// system has them; what the waits compute must still never rely on a sleep
// lasting what was asked for.
//
// On a clock whose sleeps end only on 15.625 ms ticks: every wait ends at
// its own deadline (within the tick that passes it), never after a count of
// sleeps; consecutive frames never go closer than the ECU's separation time
// to make up for a sleep that lasted too long. A held wait that the window
// timer wakes late keeps a request that goes out frame by frame at most of
// its pace.
#include "DelayPumping.h"
#include "Pump.h"
#include "UdsEngine.h"
#include "UdsTestBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace udstest;
using namespace tarvel;

// Windows' default timer tick.
constexpr uint64_t kTickUs = 15625;

Bytes LongBlock(uint8_t counter, size_t bytes)
{
    Bytes b{0x36, counter};
    for (size_t i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(i * 7 + counter));
    return b;
}

int TransferData(const Bytes& request)
{
    return UdsTransferData(static_cast<int>(request.size() - 2), request[1], Bytes(request.begin() + 2, request.end()));
}

// Consecutive frames a request of that many bytes takes after its first frame.
size_t ConsecutiveFrames(const Bytes& request) { return (request.size() - 6 + 6) / 7; }

// Clock times the tester's consecutive frames were on the bus, from `fromUs`.
std::vector<uint64_t> ConsecutiveFrameTimes(const sim::CanBus& bus, uint64_t fromUs = 0)
{
    std::vector<uint64_t> times;
    for (const sim::CanFrame& f : bus.Recorded())
        if (f.id == kUdsRequestCanId && (f.data[0] >> 4) == 2 && f.timeUs >= fromUs)
            times.push_back(f.timeUs);
    return times;
}

struct WaitCase {
    const char* name;
    // Sets the ECU up and runs the wait; the test times it.
    std::function<void(UdsFixture&, ScriptedEcu&)> run;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class UdsOnTicks : public UdsFixture, public ::testing::WithParamInterface<WaitCase> {
protected:
    uint64_t Timed(uint64_t tickUs)
    {
        clock.tickUs = tickUs;
        const uint64_t start = clock.NowUs();
        GetParam().run(*this, ecu);
        return clock.NowUs() - start;
    }
};

// The same wait on exact sleeps and on coarse ticks: the coarse one ends in
// the tick that passes the exact one's end.
TEST_P(UdsOnTicks, AWaitEndsInTheTickThatPassesItsDeadline)
{
    const uint64_t exact = Timed(0);
    clock.Advance(10 * kTickUs); // whatever the first run left scheduled is over
    const uint64_t coarse = Timed(kTickUs);
    EXPECT_GE(coarse, exact);
    EXPECT_LT(coarse, exact + kTickUs) << "exact " << exact << " us, on ticks " << coarse << " us";
}

INSTANTIATE_TEST_SUITE_P(
    Waits, UdsOnTicks,
    ::testing::Values(
        WaitCase{"PumpedPauseOf1Ms", [](UdsFixture&, ScriptedEcu&) { DelayPumpingMessages(1); }},
        WaitCase{"PumpedPauseOf10Ms", [](UdsFixture&, ScriptedEcu&) { DelayPumpingMessages(10); }},
        WaitCase{"PumpedPauseOf500Ms", [](UdsFixture&, ScriptedEcu&) { DelayPumpingMessages(500); }},
        // No answer: the response time-out, 3.5 s.
        WaitCase{"SilentEcu",
                 [](UdsFixture&, ScriptedEcu& ecu) {
                     ecu.onRequest = nullptr;
                     std::vector<uint8_t> out;
                     EXPECT_EQ(UdsReadByIdQuiet(0xF18A, out), 0);
                 }},
        // Pending, then the answer 1.2 s later.
        WaitCase{"PendingThenAnswer",
                 [](UdsFixture&, ScriptedEcu& ecu) {
                     ecu.onRequest = [&ecu](const Bytes&) {
                         ecu.SendEcuMessage({0x7F, 0x22, 0x78});
                         ecu.SendMessageIn(1200, {0x62, 0xF1, 0x8A, 0x41});
                     };
                     std::vector<uint8_t> out;
                     EXPECT_EQ(UdsReadByIdQuiet(0xF18A, out), 1);
                 }},
        // The ECU holds the request back (flow control "wait") for 300 ms.
        WaitCase{"FlowControlWait",
                 [](UdsFixture&, ScriptedEcu& ecu) {
                     ecu.flowControl = {{0, {0x31, 0x00, 0x00}}, {300, {0x30, 0x00, 0x00}}};
                     ecu.onRequest = [&ecu](const Bytes&) { ecu.SendEcuMessage({0x76, 0x01}); };
                     EXPECT_EQ(TransferData(LongBlock(1, 20)), 1);
                 }}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// A sleep that lasted a whole tick does not make the sender catch up: the
// consecutive frames keep the ECU's separation time between them.
TEST_F(UdsFixture, ConsecutiveFramesKeepTheSeparationTimeWhenSleepsLastATick)
{
    clock.tickUs = kTickUs;
    for (const uint8_t stmin : {uint8_t{1}, uint8_t{5}, uint8_t{20}, uint8_t{0xF5}}) {
        SCOPED_TRACE("STmin byte " + std::to_string(stmin));
        bus->SetRecording(true);
        const uint64_t startUs = clock.NowUs();
        ecu.flowControl = {{0, {0x30, 0x00, stmin}}};
        ecu.onRequest = [this](const Bytes&) { ecu.SendEcuMessage({0x76, 0x03}); };
        const Bytes request = LongBlock(3, 200);
        ASSERT_EQ(TransferData(request), 1);
        ASSERT_EQ(ecu.requests.back(), request);
        bus->SetRecording(false);
        const std::vector<uint64_t> times = ConsecutiveFrameTimes(*bus, startUs);
        ASSERT_EQ(times.size(), ConsecutiveFrames(request));
        const uint64_t stminUs = IsoTpStminToUs(stmin);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], stminUs) << "frame " << i;
        clock.Advance(10 * kTickUs);
    }
}

// A box holds the wait while a block goes out frame by frame, 1 ms apart.
// The window timer that runs the held work comes at least 10 ms after it was
// set, on a 15.625 ms tick, whatever it was asked for. The block still
// reaches the ECU at more than a third of its pace, the separation time
// always kept.
TEST_F(UdsFixture, AHeldWaitWokenLateKeepsMostOfTheRequestsPace)
{
    struct TickPump : MessagePump {
        void PumpPending() override
        {
            if (handler)
                handler();
        }
        void SetHeldWork(HeldWork work) override { held = std::move(work); }
        std::function<void()> handler;
        HeldWork held;
    } pump;
    SetPump(&pump);
    constexpr uint8_t kStmin = 1;
    constexpr uint64_t kWindowTimerMinUs = 10000;
    ecu.flowControl = {{0, {0x30, 0x00, kStmin}}};
    const Bytes request = LongBlock(4, 1024); // 146 consecutive frames
    uint64_t wholeAtUs = 0;
    ecu.onRequest = [&](const Bytes& r) {
        if (r == request)
            wholeAtUs = clock.NowUs();
        ecu.SendMessageIn(5, {0x76, 0x04});
    };
    bool held = false;
    uint64_t heldFromUs = 0;
    pump.handler = [&] {
        if (held)
            return;
        held = true; // the box opens at the wait's first pump and stays open
        heldFromUs = clock.NowUs();
        uint64_t nextMs = 1; // the pump runs held work first a millisecond after it got it
        while (pump.held && clock.NowUs() - heldFromUs < 10000000 && wholeAtUs == 0) {
            const uint64_t due = clock.NowUs() + std::max<uint64_t>(nextMs * 1000, kWindowTimerMinUs);
            const uint64_t fires = (due + kTickUs - 1) / kTickUs * kTickUs;
            clock.Advance(fires - clock.NowUs());
            nextMs = pump.held();
        }
    };
    bus->SetRecording(true);
    EXPECT_EQ(TransferData(request), 1);
    SetPump(nullptr);
    ASSERT_TRUE(held);
    ASSERT_NE(wholeAtUs, 0u) << "the request reached the ECU whole while the box was open";
    const std::vector<uint64_t> times = ConsecutiveFrameTimes(*bus);
    const size_t frames = ConsecutiveFrames(request);
    ASSERT_EQ(times.size(), frames);
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_GE(times[i] - times[i - 1], IsoTpStminToUs(kStmin)) << "frame " << i;
    // At its own pace the block takes 146 ms; a frame on each of the window
    // timer's ticks alone would take 146 ticks (2.3 s).
    const uint64_t tookUs = wholeAtUs - heldFromUs;
    EXPECT_LT(tookUs, 3 * frames * IsoTpStminToUs(kStmin)) << "took " << tookUs / 1000 << " ms";
    std::printf("[ held pace ] %zu frames, STmin %u ms, window timer on %.3f ms ticks: %.1f ms\n", frames, kStmin,
                kTickUs / 1000.0, tookUs / 1000.0);
}

} // namespace
