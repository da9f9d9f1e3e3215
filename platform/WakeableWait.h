// A wait that ends at a given time or as soon as another thread wakes it,
// whichever comes first; a wake given while nobody waits ends the next wait
// at once. Its time limit is kept to the resolution the system offers: on
// Windows a high-resolution waitable timer (the C++ library's timed waits
// end on the system's timer tick there, a 5 ms wait lasting 15 or 20), on
// other systems the monotonic clock's own timed wait.
#pragma once

#include "Clock.h"

#include <cstdint>
#include <memory>

namespace tarvel {

class WakeableWait {
public:
    WakeableWait();
    ~WakeableWait();
    WakeableWait(const WakeableWait&) = delete;
    WakeableWait& operator=(const WakeableWait&) = delete;

    // Any thread.
    void Wake();
    // Until woken or until `dueUs` on `clock` (never ends by itself when
    // 0). `spinBelowUs`: where the system's timers cannot end a wait that
    // short in time (Windows), the last stretch before `dueUs` is waited out
    // by yielding the processor instead.
    void Wait(const RealClock& clock, uint64_t dueUs, uint64_t spinBelowUs = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tarvel
