#include "FrameArrival.h"

#include "Clock.h"
#include "WakeableWait.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tarvel {

namespace {
std::atomic<uint64_t> g_arrivals{0};
// The waits asleep right now, one per waiting thread (the UI thread, the
// live-data worker).
std::mutex g_mutex;
std::vector<WakeableWait*> g_sleepers;
} // namespace

void NoteFrameArrival()
{
    g_arrivals.fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (WakeableWait* sleeper : g_sleepers)
        sleeper->Wake();
}

uint64_t FrameArrivals() { return g_arrivals.load(std::memory_order_acquire); }

void AwaitFrameArrival(uint64_t dueUs, uint64_t seen)
{
    static RealClock clock;
    thread_local WakeableWait wait;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sleepers.push_back(&wait);
    }
    // An arrival noted from here on wakes the wait, or ends it at once.
    if (FrameArrivals() == seen)
        wait.Wait(clock, dueUs);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sleepers.erase(std::find(g_sleepers.begin(), g_sleepers.end(), &wait));
}

} // namespace tarvel
