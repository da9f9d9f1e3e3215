// Time for everything that waits: the adapter layers, the UDS engine, the
// simulated devices and the pages' timers. Production code uses the real
// monotonic clock; tests install a VirtualClock so a 3.5 s time-out costs no
// real time.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvel {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds since an arbitrary origin.
    virtual uint64_t NowUs() const = 0;
    // Lets time pass. A virtual clock advances and runs what fell due.
    virtual void SleepUs(uint64_t us) = 0;

    // The period to give a window timer that is asked to fire `ms`
    // milliseconds from now. The system's own timers go as the system has
    // them (the default); a clock that models another system's timer tick
    // (benchmarks) says how late such a timer would fire there.
    virtual uint32_t WindowTimerMs(uint32_t ms) const { return ms; }

    // Lets time pass as SleepUs does; a clock of real time ends the sleep
    // early once a frame came in after the `arrivalsSeen`-th
    // (FrameArrival.h). A virtual clock lets the time pass: its frames come
    // from the tasks that run meanwhile.
    virtual void SleepUntilFrameUs(uint64_t us, uint64_t arrivalsSeen)
    {
        (void)arrivalsSeen;
        SleepUs(us);
    }

    uint64_t NowMs() const { return NowUs() / 1000; }
    void SleepMs(uint64_t ms) { SleepUs(ms * 1000); }
};

// Runs a callback at a later time. The simulated devices use it to answer
// after a delay; a virtual clock runs the callbacks when time is advanced, a
// real-time scheduler on its own thread.
class Scheduler {
public:
    using TaskId = uint64_t;
    virtual ~Scheduler() = default;
    // Runs `task` `delayUs` after TaskTimeUs().
    virtual TaskId ScheduleIn(uint64_t delayUs, std::function<void()> task) = 0;
    // Cancelling a task that already ran or never existed is harmless.
    virtual void Cancel(TaskId id) = 0;
    // The time the scheduler's world stands at: while one of its tasks runs
    // (on the scheduler's own thread), the time that task was due; anywhere
    // else the clock's (GetClock()). A task that runs late thus schedules
    // what follows it as the model has it (the next frame one separation
    // time after its own due time), so lateness never adds up from task to
    // task; and what it sends carries that time.
    virtual uint64_t TaskTimeUs() const;
};

class RealClock : public Clock {
public:
    uint64_t NowUs() const override;
    void SleepUs(uint64_t us) override;
    void SleepUntilFrameUs(uint64_t us, uint64_t arrivalsSeen) override;
};

// The clock everything reads. Defaults to a process-wide RealClock.
Clock& GetClock();
// Installs a clock (not owned); nullptr restores the real clock.
void SetClock(Clock* clock);

#if defined(_WIN32)
namespace detail {
// Tests stand in for the making of the high-resolution timer RealClock sleeps
// on: `create` returns the timer's handle, or null with the system's error
// set (SetLastError). Null puts CreateWaitableTimerExW back; either way the
// next sleep asks for the timer again.
void SetPreciseTimerMakerForTests(void* (*create)());
} // namespace detail
#endif

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace tarvel
