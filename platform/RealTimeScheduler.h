// A Scheduler that runs its tasks on its own thread at real time. The
// simulated devices use it when the program runs without hardware.
//
// It keeps the time of the model it runs: a task that runs late (the thread
// woke late, the machine is busy) stands for the time it was due
// (TaskTimeUs), so the tasks it schedules in turn are due as the model has
// them and lateness never adds up along a chain of tasks (a run of
// consecutive frames, each one separation time after the one before). Only
// a task later than the lag allowed (kMaxLagUs unless told otherwise) stands
// for a later time: after the machine stood still that long, the world goes
// on from there instead of catching up in one burst. Its waits end when the
// next task is due, to the timer resolution the system offers
// (WakeableWait); on Windows the last stretch of a wait is spun, where the
// timers end a wait of less than a millisecond a millisecond late.
#pragma once

#include "Clock.h"
#include "TaskQueue.h"

#include <memory>
#include <mutex>
#include <thread>

namespace tarvel {

class WakeableWait;

class RealTimeScheduler : public Scheduler {
public:
    // The most a task's time lags behind the real time it runs at.
    static constexpr uint64_t kMaxLagUs = 100000;

    explicit RealTimeScheduler(uint64_t maxLagUs = kMaxLagUs);
    ~RealTimeScheduler() override; // cancels what is left and joins the thread

    TaskId ScheduleIn(uint64_t delayUs, std::function<void()> task) override;
    void Cancel(TaskId id) override;
    uint64_t TaskTimeUs() const override;

    // How late its tasks ran so far, against the time each was due.
    struct Lateness {
        uint64_t tasks = 0;
        uint64_t totalUs = 0;
        uint64_t mostUs = 0;
    };
    Lateness LatenessSoFar() const;

private:
    void Run();

    const uint64_t maxLagUs_;
    RealClock clock_;
    mutable std::mutex mutex_;
    Lateness lateness_;
    TaskQueue tasks_;
    bool stopping_ = false;
    std::unique_ptr<WakeableWait> wake_;
    std::thread thread_;
};

} // namespace tarvel
