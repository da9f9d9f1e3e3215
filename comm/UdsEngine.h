// The send-and-wait core under every UDS service call, and the globals of the
// UDS client. A service call takes the transaction (UdsTransaction), builds
// UdsRequest, hands it to PrepareUdsRequest and waits in WaitUdsResponse.
//
// One transaction at a time: every wait pumps events, so timers and buttons
// run while a request is outstanding, and the live-data worker thread uses
// the same calls. Who may send then, who waits its turn and who is turned
// away is decided in one place, by the rules of UdsLink.h: a user's request
// waits its turn (and nests inside a request of its own thread that waits
// below it), a request of the program's own is skipped while the link is
// held, and once the program closes nothing more goes out but its closing
// hand-back. Timers consult UdsRequestInFlight() to skip their tick.
#pragma once

#include "IsoTpLink.h"
#include "UdsLink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvel {

// Response wait (P2), from the last frame of the request.
constexpr uint32_t kUdsResponseTimeoutMs = 3500;
// Wait after a "response pending" answer (P2*), unless the ECU announced a
// longer one in its last positive session answer.
constexpr uint32_t kUdsPendingTimeoutMs = 5000;
// However often the ECU answers "pending", no wait lasts longer than this
// from the last frame of the request (an answer already coming in frame by
// frame is still received to its end).
constexpr uint32_t kUdsMaxRequestWaitMs = 30000;
// While a handler holds a wait whose answer is in (a box left open), the
// ECU hears a TesterPresent this often, well within its S3 time of 5 s.
constexpr uint32_t kUdsHeldKeepAliveMs = 2000;
// Every third consecutive time-out of a running test shows the box.
constexpr uint32_t kUdsTimeoutsPerBox = 3;

// The request being built (byte 0 the service) and the last complete
// response, padding of its last frame included. Only the holder of the
// transaction touches them.
extern std::vector<uint8_t> UdsRequest;
extern std::vector<uint8_t> UdsResponse;

extern std::atomic<uint32_t> UdsResponseTimeoutMs;
// While not 0 a test drives the ECU: time-outs are counted (UdsTimeoutCount)
// and only every third shows a box; the keep-alive stays silent.
extern std::atomic<uint32_t> TestRunning;
// While 1 (and no test runs) a time-out shows no box.
extern std::atomic<uint32_t> UdsQuiet;
extern std::atomic<uint32_t> UdsTimeoutCount;

// The exact length of UdsResponse as its frames announced it (never more than
// the bytes held). Length checks use this, not UdsResponse.size().
uint32_t UdsResponseLength();
// The bytes of UdsResponse up to that length.
std::vector<uint8_t> UdsResponseBytes();

// 1 when `response` is 7F sid 78 (the ECU needs more time for `sid`).
int IsUdsResponsePending(const std::vector<uint8_t>& response, uint8_t sid);

// P2* now in force: the larger of kUdsPendingTimeoutMs and what the ECU
// announced.
uint32_t UdsPendingTimeoutMs();

// True while a transaction holds the link (any thread).
bool UdsRequestInFlight();

// What the last service call of the calling thread met: refused by the
// program itself (nothing was sent; UdsLastRefusalHere says why), and the
// length its answer announced (0 when none came). A worker thread uses them
// to tell "the link was busy" from "the ECU did not answer", and to read no
// further than the ECU's data, without touching the shared buffers.
bool UdsLastCallRefusedHere();
uint32_t UdsLastResponseLengthHere();

struct UdsNestedExchange;

// Holds the link for one whole exchange (one or more requests and their
// responses), taken by the rules of UdsLink.h: a user's transaction waits its
// turn (the keep-alive's answer, another thread's transaction) or nests
// inside a request of its own thread that waits below it on the stack; one
// of the program's own is refused while the link is held. Acquired() is
// false when it was refused (UdsLastRefusalHere says why).
class UdsTransaction {
public:
    UdsTransaction();
    ~UdsTransaction();
    UdsTransaction(const UdsTransaction&) = delete;
    UdsTransaction& operator=(const UdsTransaction&) = delete;
    bool Acquired() const { return acquired_; }

private:
    bool acquired_ = false;
    UdsNestedExchange* nest_ = nullptr; // set when it nests inside a holder of its thread
};

// ---- The keep-alive's request, beside the program ----
//
// The keep-alive asks the ECU every few seconds while nobody else uses the
// link. Were it to wait for the answer as the service calls do, its wait would
// pump events, a click handled inside it would find the link held, and the
// click's request would be refused. So its request does not wait on the
// stack: UdsStartBackgroundRequest sends it and returns, the link stays held
// (UdsRequestInFlight) until the answer is in or the request's time is up, and
// UdsPollBackgroundRequest takes one polling round at a time (from a timer of
// the request's owner). A request of the same thread made meanwhile, a user's
// click, does not fail for it: it first waits for that answer, pumping
// events, at most the background request's own time-out, and then goes out
// (a request of the program's own is skipped, as for any holder). Whoever
// ends the round trip, `whenOver` learns how it went, before anything else
// is sent. What it may need of the answer is taken while the link is still
// held (UdsBackgroundAnswer); the link is given back before `whenOver` runs,
// and no new background request starts until it has returned (a box it
// shows is open meanwhile). Main thread only; one at a time. It is the
// program's own request: refused while the link is held, a user's request
// waits for its turn or the program closes.
enum class UdsBackgroundOutcome {
    Positive, // the ECU answered positively
    Negative, // it answered with 7F (the answer in UdsBackgroundAnswer while whenOver runs)
    NoAnswer, // no answer within the time-out, or the request could not be sent
    Dropped,  // given up by UdsDropBackgroundRequest (the link closes, the program ends)
};
using UdsBackgroundDone = std::function<void(UdsBackgroundOutcome)>;

// Sends `request` (its first byte the service) and returns 1; 0 when the link
// is held or closed, the program closes, one is out already or the last one's
// `whenOver` still runs (nothing sent, `whenOver` not run).
int UdsStartBackgroundRequest(const std::vector<uint8_t>& request, UdsBackgroundDone whenOver);
// The ECU's answer to the background request that just ended (its announced
// bytes; empty unless it was negative), taken before the link was given back:
// while whenOver runs, and until the next background request.
const std::vector<uint8_t>& UdsBackgroundAnswer();
// One polling round of the background request; true while it is still out.
// Ends it (and runs whenOver) once the answer is in or its time is up.
bool UdsPollBackgroundRequest();
// True while a background request is out.
bool UdsBackgroundRequestOut();
// Gives the background request up at once (whenOver gets Dropped); the link
// is free again. Nothing when none is out.
void UdsDropBackgroundRequest();

// False once the adapter the link runs on is closed: nothing can be sent,
// and requests are refused at once (UdsLastCallRefusedHere) without a box.
bool UdsLinkUp();

// What an action finds before its first request, waiting its turn as its
// first request would (UdsLink.h) without taking the link: a background
// request that is out is waited for (pumping events; its whenOver runs, and
// may close the link), and so is another thread's transaction. Free: the
// action's requests can go out (inside a holder of this thread they nest).
// Busy: the caller is the program's own and the link is held. Closed: the
// adapter is closed. Closing: the program closes; nothing may be sent.
enum class UdsLinkState { Free, Busy, Closed, Closing };
UdsLinkState UdsAwaitLink();

// Resets both sides of the link, drops frames the adapter still holds (late
// answers to an earlier request) and queues `request` (all of it; `length`
// is kept for the callers' convenience and not used). 1 when queued; 0 when
// it may not go (the rules of UdsLink.h: the program closes, the link is
// closed; a bare request, without a transaction, does not nest inside a wait
// of its thread) or cannot be sent. A bare request takes the link as a
// transaction would.
int PrepareUdsRequest(const std::vector<uint8_t>& request, uint32_t length);

// Polls until the answer is complete (1, the answer in UdsResponse) or the
// wait ends (0): time-out, the request could not be sent whole, or the
// program closes (once the request is out whole: a request is never cut
// off after its first frame). A handler that the wait's pump runs may hold the thread (a
// box left open): the pump then serves the link in the wait's place (see
// MessagePump::SetHeldWork), so the request goes out whole and its answer is
// taken; once it is in, TesterPresent (3E 80) keeps the ECU's session until
// the handler returns. The answer is a negative one naming `sid` or a positive one
// echoing the request; anything else (a late answer to an earlier request,
// another service's answer) is passed over. A failure shows the "Service
// timeout" box with `caption` by the rules above. Never resends.
int WaitUdsResponse(uint8_t sid, const std::string& caption);
// The same wait without any box.
int WaitUdsResponseQuiet(uint8_t sid, const std::string& caption);

void ShowServiceTimeout(const std::string& caption, const std::string& text);

// Start-up of the link: a pumped pause of 3500 ms, then the time-out, both
// sides of the link and DownloadMaxBlockLength are set up.
void InitUdsLink();
// The same without the pause: time-out, both sides of the link and
// DownloadMaxBlockLength set up at once.
void ResetUdsLink();
// Empties every buffer (the programming page's clean-up).
void ResetUdsBuffers();

} // namespace tarvel
