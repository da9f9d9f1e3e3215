#include "TimerResolution.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#include <timeapi.h>
#endif

namespace tarvel {

namespace {

#if defined(_WIN32)
// Windows 11 ignores a program's timer period while none of its windows can
// be seen (minimised, covered), unless the program says it wants it kept: a
// download left to run behind other windows keeps its pace. Older systems
// lack the call or the setting, and honour the period anyway.
void KeepTimerPeriodWhileHidden()
{
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;
    struct PowerThrottlingState {
        ULONG Version;
        ULONG ControlMask;
        ULONG StateMask;
    };
    constexpr int kProcessPowerThrottling = 4;            // PROCESS_INFORMATION_CLASS
    constexpr ULONG kIgnoreTimerResolution = 0x4;         // PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION
    using SetInformation = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set = kernel ? reinterpret_cast<SetInformation>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessInformation")))
                      : nullptr;
    if (!set)
        return;
    PowerThrottlingState state{1, kIgnoreTimerResolution, 0}; // control it: never ignore
    set(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}
#endif

class SystemResolution : public TimerResolution {
public:
    bool Request(uint32_t ms) override
    {
#if defined(_WIN32)
        KeepTimerPeriodWhileHidden();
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
