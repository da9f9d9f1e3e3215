// The simulated world's real time: the scheduler that runs its tasks at real
// time keeps the time of its model (a task that runs late stands for the time
// it was due, so a chain of tasks never drifts, and only a task later than
// the lag allowed goes on from a later time), its waits end when woken, and
// a wait for the link ends when a frame comes in. These run on the real
// clock, but nothing here depends on how fast the machine is: every check is
// of the times the model gives, of "never before its time", or of an end
// that must come at all (bounded by a generous limit).
#include "Clock.h"
#include "FrameArrival.h"
#include "RealTimeScheduler.h"
#include "WakeableWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How long a check that something ends at all waits for it.
constexpr auto kEndsAtAll = 30s;

struct Ran {
    uint64_t realBeforeUs = 0; // the real time just before it asked
    uint64_t taskTimeUs = 0;   // the time the task stood for
    uint64_t realUs = 0;       // the real time just after
};

Ran Now(const tarvel::RealTimeScheduler& scheduler, const tarvel::RealClock& clock)
{
    Ran r;
    r.realBeforeUs = clock.NowUs();
    r.taskTimeUs = scheduler.TaskTimeUs();
    r.realUs = clock.NowUs();
    return r;
}

// A chain of tasks, each scheduling the next `stepUs` after itself; the
// first holds the thread for `holdMs` first, so every task after it runs
// late.
std::vector<Ran> RunChain(tarvel::RealTimeScheduler& scheduler, int tasks, uint64_t stepUs, int holdMs)
{
    tarvel::RealClock clock;
    std::mutex mutex;
    std::vector<Ran> ran;
    std::promise<void> done;
    std::function<void()> step = [&] {
        const Ran r = Now(scheduler, clock);
        size_t count = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(r);
            count = ran.size();
        }
        if (count == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        if (count < static_cast<size_t>(tasks))
            scheduler.ScheduleIn(stepUs, step);
        else
            done.set_value();
    };
    scheduler.ScheduleIn(0, step);
    EXPECT_EQ(done.get_future().wait_for(kEndsAtAll), std::future_status::ready);
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
}

TEST(RealTimeScheduler, AChainOfTasksKeepsTheModelsTimeHoweverLateEachRuns)
{
    // A lag no loaded machine reaches: every task stands for its due time.
    tarvel::RealTimeScheduler scheduler(60'000'000);
    const std::vector<Ran> ran = RunChain(scheduler, 20, 2000, 15);
    ASSERT_EQ(ran.size(), 20u);
    for (size_t k = 0; k < ran.size(); ++k) {
        // The model's time: k steps after the first, whatever the lateness
        // of the tasks before (the first held the thread 15 ms, seven
        // steps' worth).
        EXPECT_EQ(ran[k].taskTimeUs, ran[0].taskTimeUs + k * 2000) << k;
        // Never before its time.
        EXPECT_GE(ran[k].realUs, ran[k].taskTimeUs) << k;
    }
    EXPECT_GE(ran[1].realUs, ran[0].taskTimeUs + 15000) << "the task after the held one ran late";
}

TEST(RealTimeScheduler, ATaskLaterThanTheLagAllowedGoesOnFromLater)
{
    // 1 ms allowed: the task after one that held the thread 20 ms stands for
    // no earlier than 1 ms before it ran, not for its due time 18 ms before.
    tarvel::RealTimeScheduler scheduler(1000);
    const std::vector<Ran> ran = RunChain(scheduler, 3, 2000, 20);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_GE(ran[1].taskTimeUs + 1000, ran[1].realBeforeUs);
    EXPECT_LE(ran[1].taskTimeUs, ran[1].realUs);
    EXPECT_GE(ran[1].taskTimeUs, ran[0].taskTimeUs + 19000);
    // From there on the chain keeps its step again (unless the machine held
    // the scheduler up once more, beyond the lag).
    EXPECT_GE(ran[2].taskTimeUs, ran[1].taskTimeUs + 2000);
    EXPECT_GE(ran[2].realUs, ran[2].taskTimeUs);
}

TEST(RealTimeScheduler, OutsideItsTasksItsTimeIsTheClocks)
{
    tarvel::RealTimeScheduler scheduler;
    tarvel::RealClock clock;
    const uint64_t before = clock.NowUs();
    const uint64_t time = scheduler.TaskTimeUs();
    EXPECT_GE(time, before);
    EXPECT_LE(time, clock.NowUs());

    // A task scheduled from here is due that long after the clock's time,
    // and runs no sooner.
    std::promise<Ran> ran;
    const uint64_t scheduledAt = clock.NowUs();
    scheduler.ScheduleIn(3000, [&] { ran.set_value(Now(scheduler, clock)); });
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(kEndsAtAll), std::future_status::ready);
    const Ran r = future.get();
    EXPECT_GE(r.taskTimeUs, scheduledAt + 3000);
    EXPECT_GE(r.realUs, r.taskTimeUs);
}

TEST(RealTimeScheduler, AnEarlierTaskEndsTheWaitForALaterOne)
{
    tarvel::RealTimeScheduler scheduler;
    std::promise<void> early;
    bool lateRan = false;
    scheduler.ScheduleIn(600'000'000, [&] { lateRan = true; });
    scheduler.ScheduleIn(1000, [&] { early.set_value(); });
    EXPECT_EQ(early.get_future().wait_for(kEndsAtAll), std::future_status::ready);
    EXPECT_FALSE(lateRan);
}

TEST(RealTimeScheduler, ReportsHowLateItsTasksRan)
{
    tarvel::RealTimeScheduler scheduler(60'000'000);
    const std::vector<Ran> ran = RunChain(scheduler, 4, 1000, 10);
    ASSERT_EQ(ran.size(), 4u);
    const tarvel::RealTimeScheduler::Lateness late = scheduler.LatenessSoFar();
    EXPECT_EQ(late.tasks, 4u);
    // The task after the held one ran at least 9 ms after it was due.
    EXPECT_GE(late.mostUs, 9000u);
    EXPECT_GE(late.totalUs, late.mostUs);
}

TEST(WakeableWait, EndsAtItsTimeOrWhenWokenWhicheverComesFirst)
{
    tarvel::RealClock clock;
    tarvel::WakeableWait wait;
    // Its time: never sooner.
    const uint64_t due = clock.NowUs() + 3000;
    wait.Wait(clock, due);
    EXPECT_GE(clock.NowUs(), due);

    // Woken before it waits: the wait ends at once, however far its time.
    auto woken = std::async(std::launch::async, [&] {
        wait.Wake();
        wait.Wait(clock, clock.NowUs() + 600'000'000);
    });
    EXPECT_EQ(woken.wait_for(kEndsAtAll), std::future_status::ready);

    // Woken while it waits (or just before: the wake is kept).
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
        waiting.set_value();
        wait.Wait(clock, 0);
    });
    waiting.get_future().wait();
    wait.Wake();
    EXPECT_EQ(waiter.wait_for(kEndsAtAll), std::future_status::ready);
}

TEST(FrameArrival, AFrameEndsTheLinksSleepAndOneBeforeItEndsItAtOnce)
{
    tarvel::RealClock clock;
    // A frame noted before the sleep, after the count was read: the sleep
    // ends at once.
    {
        const uint64_t seen = tarvel::FrameArrivals();
        tarvel::NoteFrameArrival();
        auto sleeping = std::async(std::launch::async, [&] { clock.SleepUntilFrameUs(600'000'000, seen); });
        EXPECT_EQ(sleeping.wait_for(kEndsAtAll), std::future_status::ready);
    }
    // A frame noted while it sleeps ends it.
    {
        const uint64_t seen = tarvel::FrameArrivals();
        std::promise<void> started;
        auto sleeping = std::async(std::launch::async, [&] {
            started.set_value();
            clock.SleepUntilFrameUs(600'000'000, seen);
        });
        started.get_future().wait();
        tarvel::NoteFrameArrival();
        EXPECT_EQ(sleeping.wait_for(kEndsAtAll), std::future_status::ready);
    }
    // Without a frame it lasts its time.
    const uint64_t from = clock.NowUs();
    clock.SleepUntilFrameUs(2000, tarvel::FrameArrivals());
    EXPECT_GE(clock.NowUs(), from + 2000);
}

} // namespace
