#include "RealTimeScheduler.h"

#include "WakeableWait.h"

#include <algorithm>

namespace tarvel {

namespace {
// The task the scheduler's thread runs, and the time it stands for.
thread_local const RealTimeScheduler* t_running = nullptr;
thread_local uint64_t t_dueUs = 0;
// A task due sooner than this is waited for by yielding where the system's
// timers end short waits late (WakeableWait): the frames of the simulated
// world follow each other a few hundred microseconds apart.
constexpr uint64_t kSpinBelowUs = 1500;
} // namespace

RealTimeScheduler::RealTimeScheduler(uint64_t maxLagUs)
    : maxLagUs_(maxLagUs), wake_(std::make_unique<WakeableWait>()), thread_([this] { Run(); })
{
}

RealTimeScheduler::~RealTimeScheduler()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        tasks_.Clear();
    }
    wake_->Wake();
    if (thread_.joinable())
        thread_.join();
}

uint64_t RealTimeScheduler::TaskTimeUs() const
{
    const uint64_t now = clock_.NowUs();
    if (t_running != this)
        return now;
    return std::max(t_dueUs, now > maxLagUs_ ? now - maxLagUs_ : 0);
}

Scheduler::TaskId RealTimeScheduler::ScheduleIn(uint64_t delayUs, std::function<void()> task)
{
    const uint64_t due = TaskTimeUs() + delayUs;
    TaskId id;
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = tasks_.Add(due, std::move(task));
        first = tasks_.FirstDue() == due;
    }
    // Only a task due before the one waited for changes the wait; from the
    // scheduler's own thread there is no wait to change.
    if (first && t_running != this)
        wake_->Wake();
    return id;
}

void RealTimeScheduler::Cancel(TaskId id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.Cancel(id);
}

RealTimeScheduler::Lateness RealTimeScheduler::LatenessSoFar() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lateness_;
}

void RealTimeScheduler::Run()
{
    for (;;) {
        uint64_t due = 0;
        uint64_t waitUntil = 0;
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            const uint64_t now = clock_.NowUs();
            if (tasks_.TakeDue(now, due, task)) {
                const uint64_t late = now - due;
                ++lateness_.tasks;
                lateness_.totalUs += late;
                lateness_.mostUs = std::max(lateness_.mostUs, late);
            } else if (!tasks_.Empty()) {
                waitUntil = tasks_.FirstDue();
            }
        }
        if (!task) {
            wake_->Wait(clock_, waitUntil, kSpinBelowUs);
            continue;
        }
        t_running = this;
        t_dueUs = due;
        task();
        t_running = nullptr;
    }
}

} // namespace tarvel
