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
// was asked for). False when there is no such timer for this sleep.
//
// A system without it refuses the flag (ERROR_INVALID_PARAMETER): it is not
// asked again. Any other failure (no handle or memory to spare just then) is
// this sleep's alone: it sleeps the plain way and the next one asks anew.
std::atomic<bool> g_noPreciseTimer{false};

void* CreatePreciseTimer()
{
    return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
}

std::atomic<void* (*)()> g_createPreciseTimer{&CreatePreciseTimer};

bool SleepOnPreciseTimer(uint64_t us)
{
    if (g_noPreciseTimer.load(std::memory_order_relaxed))
        return false;
    HANDLE timer = g_createPreciseTimer.load(std::memory_order_relaxed)();
    if (!timer) {
        if (GetLastError() == ERROR_INVALID_PARAMETER)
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

namespace detail {
void SetPreciseTimerMakerForTests(void* (*create)())
{
    g_createPreciseTimer.store(create ? create : &CreatePreciseTimer);
    g_noPreciseTimer.store(false);
}
} // namespace detail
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
    // Windows sleeps in whole milliseconds and the runtime rounds a shorter
    // or broken one down (500 us would not sleep at all): rounded up, the
    // sleep lasts at least what was asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds((us + 999) / 1000));
#else
    std::this_thread::sleep_for(std::chrono::microseconds(us));
#endif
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
