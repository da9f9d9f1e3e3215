// The rules of the link to the ECU: who may send, who waits, who is turned
// away. They are kept in one place (UdsEngine.cpp); everything else asks.
//
// Five kinds of requester share the link: a user's action (a click, a page's
// sequence started by one), a page's own periodic read, the keep-alive, the
// held wait's session keep-alive under a box, and the live-data monitor's
// worker thread. Every wait pumps events, so a handler can run while a
// request of the same thread waits for its answer.
//
// - A user's request (every request, unless marked otherwise) is never turned
//   away because the program itself uses the link. It waits its turn:
//     * for the keep-alive's background request of its thread: until its
//       answer is in (at most its time-out);
//     * for a transaction of another thread (the monitor's worker): on the
//       link's mutex, pumping events meanwhile; requests of the program's own
//       step back while a user's request waits;
//     * for a request of its own thread that waits below it on the stack (a
//       handler the pump ran inside that request's wait, or inside a box its
//       caller left open): it serves that wait until its answer is in or its
//       time is up, puts the holder's answer aside (UdsResponse, its announced
//       length, the request it answers), makes its own exchange, and the
//       holder finds its answer back when it resumes, as if it had waited
//       itself.
// - A request of the program's own (made inside a UdsProgramRequestScope: a
//   page's periodic read, the monitor's worker; the keep-alive's background
//   request always is one) is skipped when the link is held: refused at once
//   (UdsRefusal::Busy), and its timer asks again at its next tick.
// - Once the program is closing (BeginProgramEnd), nothing more goes to the ECU
//   but the program's own closing hand-back (UdsClosingHandBackScope). A
//   request is refused before its first frame (UdsRefusal::Closing), a request
//   waiting for its turn too, quietly; a request whose first frame is out is
//   still sent whole (never a first frame without its consecutive frames), and
//   its answer is not waited for.
// - While the adapter is closed every request is refused at once
//   (UdsRefusal::LinkClosed).
#pragma once

#include <cstdint>

namespace tarvel {

// Why the program itself refused the last call of this thread (nothing of it
// reached the ECU); None when it was not refused.
enum class UdsRefusal {
    None,
    Busy,       // a request of the program's own found the link held
    Closing,    // the program is closing
    LinkClosed, // the adapter is closed
};
UdsRefusal UdsLastRefusalHere();

// What the link is doing, as its owner thread sees it. Another thread sees
// Held for any request of the owner's.
enum class UdsLinkPhase {
    Idle,       // nobody holds it
    Sending,    // a request's frames are going out
    Awaiting,   // the request is out, its answer is awaited
    Held,       // a transaction holds it between its requests, or a box left
                // open over a wait whose answer is in (the session is kept)
    Background, // the keep-alive's request is out, beside the program
    Closing,    // the program is closing (whatever else goes on)
};
UdsLinkPhase UdsCurrentPhase();

// Marks the requests made on this thread, within the scope, as the program's
// own: skipped when the link is held. Handlers dispatched by a wait inside
// the scope are not marked (a click there is the user's).
class UdsProgramRequestScope {
public:
    UdsProgramRequestScope();
    ~UdsProgramRequestScope();
    UdsProgramRequestScope(const UdsProgramRequestScope&) = delete;
    UdsProgramRequestScope& operator=(const UdsProgramRequestScope&) = delete;
};

// True while the requests this thread makes are the program's own.
bool UdsProgramRequestsHere();

// The program's closing hand-back (outputs held in the ECU go back): the
// requests made on this thread within the scope may go out while the program
// closes. Their answers are not waited for.
class UdsClosingHandBackScope {
public:
    UdsClosingHandBackScope();
    ~UdsClosingHandBackScope();
    UdsClosingHandBackScope(const UdsClosingHandBackScope&) = delete;
    UdsClosingHandBackScope& operator=(const UdsClosingHandBackScope&) = delete;
};

// Everything dispatched within the scope runs as a handler of its own: the
// marks above do not reach into it. The program's event dispatch and every
// wait of the link open one around the handlers they run.
class UdsDispatchScope {
public:
    UdsDispatchScope();
    ~UdsDispatchScope();
    UdsDispatchScope(const UdsDispatchScope&) = delete;
    UdsDispatchScope& operator=(const UdsDispatchScope&) = delete;

private:
    int program_;
    int handBack_;
};

} // namespace tarvel
