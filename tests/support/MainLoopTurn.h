// One turn of the program's main loop, for a test that runs in its place
// (ProgramUnderTest.h): what the windowing system queued is dispatched, then
// the program's own pending events, then its idle time, as the main loop does
// between two messages. Unlike a yield it is no wait on the stack, so what
// the program puts off until nothing waits (a close clicked during a wait)
// goes ahead in it, as it does in the running program. Without the program's
// main loop (no program started) it yields.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>

namespace tarvel_test {

inline void TurnMainLoop()
{
    if (!wxTheApp)
        return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !loop->IsMain()) {
        wxTheApp->Yield(true);
        return;
    }
    // Bounded: a message that keeps coming back must not hold the test.
    for (int i = 0; i < 1000 && loop->Pending(); ++i)
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop->ProcessIdle();
}

} // namespace tarvel_test
