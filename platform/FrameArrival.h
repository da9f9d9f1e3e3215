// The link's waits poll the adapter and sleep between their polls. An
// adapter layer that learns of each frame as it comes in (our stand-in
// drivers, to which the simulated bus hands every frame) says so here, and a
// wait's sleep ends then instead of at its time: the answer is taken as it
// comes, not up to a sleep later. A vendor's driver says nothing, and the
// waits over it poll at their own pace, as before.
#pragma once

#include <cstdint>

namespace tarvel {

// A frame has come in for the program (any thread).
void NoteFrameArrival();
// How many arrivals were noted so far. A wait reads it before its poll and
// sleeps with it (Clock::SleepUntilFrameUs), so that a frame that comes
// between the poll and the sleep ends the sleep at once.
uint64_t FrameArrivals();
// On the real clock: sleeps until `dueUs` or until more than `seen`
// arrivals were noted, whichever comes first.
void AwaitFrameArrival(uint64_t dueUs, uint64_t seen);

} // namespace tarvel
