#include "Clock.h"

#include "FrameArrival.h"

#include <atomic>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#endif

namespace tarvel {

#if defined(_WIN32)
namespace {
// A sleep on a high-resolution waitable timer (Windows 10 1803 and later)
// lasts what was asked for, whatever period the system ticks at; Sleep()
// and plain waits last a whole tick (about 15.6 ms unless a finer period
// was asked for). False when the system has no such timer.
std::atomic<bool> g_noPreciseTimer{false};

bool SleepOnPreciseTimer(uint64_t us)
{
    if (g_noPreciseTimer.load(std::memory_order_relaxed))
        return false;
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) {
        g_noPreciseTimer.store(true, std::memory_order_relaxed);
        return false;
    }
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(us * 10); // relative, in 100 ns
    const bool slept = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
                       WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
    CloseHandle(timer);
    return slept;
}
} // namespace
#endif

uint64_t RealClock::NowUs() const
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepUs(uint64_t us)
{
    if (us == 0) {
        std::this_thread::yield();
        return;
    }
#if defined(_WIN32)
    if (SleepOnPreciseTimer(us))
        return;
#endif
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void RealClock::SleepUntilFrameUs(uint64_t us, uint64_t arrivalsSeen)
{
    if (us == 0) {
        std::this_thread::yield();
        return;
    }
    AwaitFrameArrival(NowUs() + us, arrivalsSeen);
}

namespace {
RealClock& TheRealClock()
{
    static RealClock clock;
    return clock;
}
std::atomic<Clock*> g_clock{nullptr};
} // namespace

uint64_t Scheduler::TaskTimeUs() const { return GetClock().NowUs(); }

Clock& GetClock()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : TheRealClock();
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.load())
{
    SetClock(&clock);
}

ScopedClock::~ScopedClock() { SetClock(previous_); }

} // namespace tarvel
