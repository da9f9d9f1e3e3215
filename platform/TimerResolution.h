// The resolution the system runs its timers and sleeps at while the program
// talks to an ECU. Windows ticks on about 15.6 ms unless a program asks for
// a finer period: a sleep of 1 ms, a timed wait and a window timer then all
// last a whole tick, and the link's pace (its separation times, the pumped
// waits, the keep-alive of a held wait) would follow that tick. The adapter
// switch asks for 1 ms while an adapter is open and gives it back when it is
// closed (FineTimerPeriod). Elsewhere there is nothing to ask for.
#pragma once

#include <cstdint>

namespace tarvel {

class TimerResolution {
public:
    virtual ~TimerResolution() = default;
    // Asks for timers and sleeps of `ms` milliseconds; false when refused.
    virtual bool Request(uint32_t ms) = 0;
    // Gives back a period that Request granted, once per grant.
    virtual void Release(uint32_t ms) = 0;
};

// The system's own: timeBeginPeriod/timeEndPeriod on Windows, nothing to do
// elsewhere (Request grants at once).
TimerResolution& SystemTimerResolution();
// The one in use (the system's unless a test installed another).
TimerResolution& GetTimerResolution();
void SetTimerResolution(TimerResolution* resolution); // not owned; nullptr restores the system's

// The period a link asks for.
constexpr uint32_t kLinkTimerPeriodMs = 1;

// Holds kLinkTimerPeriodMs for its lifetime and gives it back to the same
// resolution it asked.
class FineTimerPeriod {
public:
    FineTimerPeriod();
    ~FineTimerPeriod();
    FineTimerPeriod(const FineTimerPeriod&) = delete;
    FineTimerPeriod& operator=(const FineTimerPeriod&) = delete;
    bool Granted() const { return granted_; }

private:
    TimerResolution* owner_;
    bool granted_;
};

} // namespace tarvel
