// A scheduler on a virtual clock that runs every task late, each by its own
// amount (up to `mostLateUs`, drawn from a fixed sequence), as a real-time
// scheduler does on a busy machine, and that lets a task stand for the time
// it was due while it runs, as the program's real-time scheduler does
// (Scheduler::TaskTimeUs). Not thread-safe: the test's thread moves time.
#pragma once

#include "Clock.h"
#include "VirtualClock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace simtest {

class LateScheduler : public tarvel::Scheduler {
public:
    LateScheduler(tarvel::VirtualClock& clock, uint64_t mostLateUs) : clock_(clock), mostLateUs_(mostLateUs) {}

    TaskId ScheduleIn(uint64_t delayUs, std::function<void()> task) override
    {
        const uint64_t due = TaskTimeUs() + delayUs;
        x_ = x_ * 1664525u + 1013904223u;
        const uint64_t late = mostLateUs_ ? (x_ >> 8) % (mostLateUs_ + 1) : 0;
        lateness.push_back(late);
        return clock_.ScheduleAt(due + late, [this, due, task = std::move(task)] {
            running_.push_back(due);
            task();
            running_.pop_back();
        });
    }
    void Cancel(TaskId id) override { clock_.Cancel(id); }
    uint64_t TaskTimeUs() const override { return running_.empty() ? clock_.NowUs() : running_.back(); }

    // How late each task was made to run, in the order they were scheduled.
    std::vector<uint64_t> lateness;

private:
    tarvel::VirtualClock& clock_;
    uint64_t mostLateUs_;
    uint32_t x_ = 7;
    std::vector<uint64_t> running_;
};

} // namespace simtest
