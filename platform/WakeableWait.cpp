#include "WakeableWait.h"

#include <atomic>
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
    // Set with the event, and read by the spin without asking the system
    // (every call on an event is a trip into the kernel, or under Wine to
    // its server). A wake taken from the flag leaves the event set: the
    // next wait then ends at once, and its caller looks again.
    std::atomic<bool> woken{false};
};

WakeableWait::WakeableWait() : impl_(std::make_unique<Impl>()) {}
WakeableWait::~WakeableWait() = default;

void WakeableWait::Wake()
{
    if (!impl_->woken.exchange(true, std::memory_order_acq_rel))
        SetEvent(impl_->event);
}

void WakeableWait::Wait(const RealClock& clock, uint64_t dueUs, uint64_t spinBelowUs)
{
    if (impl_->woken.exchange(false, std::memory_order_acq_rel))
        return;
    if (dueUs == 0) {
        WaitForSingleObject(impl_->event, INFINITE);
        impl_->woken.store(false, std::memory_order_release);
        return;
    }
    const uint64_t now = clock.NowUs();
    if (dueUs <= now)
        return;
    if (dueUs - now > spinBelowUs) {
        // Sleep up to the stretch that is spun, or to the end.
        const uint64_t sleepUntil = spinBelowUs > 0 ? dueUs - spinBelowUs : dueUs;
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>((sleepUntil - now) * 10); // relative, in 100 ns
        DWORD ended = WAIT_TIMEOUT;
        if (impl_->timer && SetWaitableTimer(impl_->timer, &due, 0, nullptr, nullptr, FALSE)) {
            HANDLE handles[2] = {impl_->event, impl_->timer};
            ended = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        } else {
            ended = WaitForSingleObject(impl_->event, Impl::Milliseconds(clock, sleepUntil));
        }
        if (ended == WAIT_OBJECT_0) {
            impl_->woken.store(false, std::memory_order_release);
            return; // woken
        }
    }
    while (clock.NowUs() < dueUs) {
        if (impl_->woken.exchange(false, std::memory_order_acq_rel))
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
