#include "WakeableWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#endif

namespace tarvel {

#if defined(_WIN32)
struct WakeableWait::Impl {
    Impl()
        : event(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          timer(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
    {
        if (!timer)
            timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    }
    ~Impl()
    {
        if (timer)
            CloseHandle(timer);
        if (event)
            CloseHandle(event);
    }
    static DWORD Milliseconds(const RealClock& clock, uint64_t dueUs)
    {
        const uint64_t now = clock.NowUs();
        return dueUs > now ? static_cast<DWORD>((dueUs - now + 999) / 1000) : 0;
    }
    HANDLE event;
    HANDLE timer;
};

WakeableWait::WakeableWait() : impl_(std::make_unique<Impl>()) {}
WakeableWait::~WakeableWait() = default;

void WakeableWait::Wake() { SetEvent(impl_->event); }

void WakeableWait::Wait(const RealClock& clock, uint64_t dueUs, uint64_t spinBelowUs)
{
    if (dueUs == 0) {
        WaitForSingleObject(impl_->event, INFINITE);
        return;
    }
    uint64_t now = clock.NowUs();
    if (dueUs <= now)
        return;
    if (dueUs - now > spinBelowUs) {
        // Sleep up to the stretch that is spun, or to the end.
        const uint64_t sleepUntil = spinBelowUs > 0 ? dueUs - spinBelowUs : dueUs;
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>((sleepUntil - now) * 10); // relative, in 100 ns
        if (impl_->timer && SetWaitableTimer(impl_->timer, &due, 0, nullptr, nullptr, FALSE)) {
            HANDLE handles[2] = {impl_->event, impl_->timer};
            const DWORD ended = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            CancelWaitableTimer(impl_->timer);
            if (ended == WAIT_OBJECT_0)
                return; // woken
        } else if (WaitForSingleObject(impl_->event, Impl::Milliseconds(clock, sleepUntil)) == WAIT_OBJECT_0) {
            return;
        }
    }
    while (clock.NowUs() < dueUs) {
        if (WaitForSingleObject(impl_->event, 0) == WAIT_OBJECT_0)
            return;
        SwitchToThread();
    }
}
#else
struct WakeableWait::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    bool woken = false;
};

WakeableWait::WakeableWait() : impl_(std::make_unique<Impl>()) {}
WakeableWait::~WakeableWait() = default;

void WakeableWait::Wake()
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->woken = true;
    }
    impl_->changed.notify_all();
}

void WakeableWait::Wait(const RealClock& clock, uint64_t dueUs, uint64_t /*spinBelowUs*/)
{
    std::unique_lock<std::mutex> lock(impl_->mutex);
    if (dueUs == 0) {
        impl_->changed.wait(lock, [this] { return impl_->woken; });
    } else {
        // RealClock reads the steady clock: its timed wait is as precise as
        // the system's timers.
        const uint64_t now = clock.NowUs();
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(dueUs > now ? dueUs - now : 0);
        impl_->changed.wait_until(lock, until, [this] { return impl_->woken; });
    }
    impl_->woken = false;
}
#endif

} // namespace tarvel
