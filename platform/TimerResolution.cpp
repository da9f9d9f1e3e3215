#include "TimerResolution.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#include <timeapi.h>
#endif

namespace tarvel {

namespace {

class SystemResolution : public TimerResolution {
public:
    bool Request(uint32_t ms) override
    {
#if defined(_WIN32)
        return timeBeginPeriod(ms) == TIMERR_NOERROR;
#else
        (void)ms;
        return true;
#endif
    }
    void Release(uint32_t ms) override
    {
#if defined(_WIN32)
        timeEndPeriod(ms);
#else
        (void)ms;
#endif
    }
};

std::atomic<TimerResolution*> g_resolution{nullptr};

} // namespace

TimerResolution& SystemTimerResolution()
{
    static SystemResolution resolution;
    return resolution;
}

TimerResolution& GetTimerResolution()
{
    TimerResolution* r = g_resolution.load(std::memory_order_acquire);
    return r ? *r : SystemTimerResolution();
}

void SetTimerResolution(TimerResolution* resolution) { g_resolution.store(resolution, std::memory_order_release); }

FineTimerPeriod::FineTimerPeriod() : owner_(&GetTimerResolution()), granted_(owner_->Request(kLinkTimerPeriodMs)) {}

FineTimerPeriod::~FineTimerPeriod()
{
    if (granted_)
        owner_->Release(kLinkTimerPeriodMs);
}

} // namespace tarvel
