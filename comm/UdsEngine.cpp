#include "UdsEngine.h"

#include "CanPort.h"
#include "Clock.h"
#include "DelayPumping.h"
#include "FrameArrival.h"
#include "Prompter.h"
#include "Pump.h"
#include "UdsServices.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvel {

std::vector<uint8_t> UdsRequest;
std::vector<uint8_t> UdsResponse;
// Set here and not only by InitUdsLink: a wait before start-up finished must
// not end after a millisecond.
std::atomic<uint32_t> UdsResponseTimeoutMs{kUdsResponseTimeoutMs};
std::atomic<uint32_t> TestRunning{0};
std::atomic<uint32_t> UdsQuiet{0};
std::atomic<uint32_t> UdsTimeoutCount{0};

namespace {

// ===== The link: who holds it, and the rules =====
//
// The transaction's mutex hands the link over between threads; only the
// thread that holds it (the owner) reads or writes the fields below it. On
// the owner thread a user's request may nest inside the holder below it on
// the stack (a handler its wait's pump ran): the holder's state and answer
// are put aside in a UdsNestedExchange and come back when it resumes.
std::mutex g_txMutex;
std::atomic<std::thread::id> g_txOwner{std::thread::id()};
std::atomic<bool> g_inFlight{false};
// Users' requests waiting for another thread's transaction: the program's own
// requests step back meanwhile, so the wait is not starved.
std::atomic<int> g_usersWaiting{0};
bool g_serviceActive = false; // a UdsTransaction holds it
bool g_rawActive = false;     // taken by a bare PrepareUdsRequest / wait
int g_waitDepth = 0;
uint32_t g_responseAnnounced = 0;
// The request that went out last; the answer must echo it.
std::vector<uint8_t> g_sentRequest;
// P2* the ECU announced in its last positive session answer (0: none).
std::atomic<uint32_t> g_announcedPendingMs{0};
// Names the holder now using the link on the owner thread (a transaction, a
// bare request, the background request, a nested exchange).
uint64_t g_holder = 0;
uint64_t g_nextHolder = 0;
// The last call of each thread: why it was refused, and the length its
// answer announced.
thread_local UdsRefusal t_lastRefusal = UdsRefusal::None;
thread_local uint32_t t_lastAnnounced = 0;
// The marks of the requests this thread makes (UdsLink.h).
thread_local int t_programScope = 0;
thread_local int t_handBackScope = 0;

// A wait serves the window's events this often, not at every round: while a
// request goes out frame by frame the request would wait for the window
// between any two of its frames, and the bus with it; while its answer is
// awaited, an answer that comes in during a turn of events waits for the
// whole turn (on Windows under Wine even a turn with nothing to do takes
// most of a millisecond, one that draws several). Once a request's frames
// have gone out for this long, the bus has enough of them in hand to carry
// on while the window draws.
constexpr uint64_t kPumpWhileBusyUs = 10000;
// How long the pump's held work may poll in one turn.
constexpr uint64_t kServeTurnUs = 2000;
// The longest a held turn may go on when it came late (ServeHeldWait).
constexpr uint64_t kHeldCatchUpMaxUs = 16000;
// A user's request waits for another thread's transaction at most this long
// (that transaction's longest wait, with its response time on top).
constexpr uint64_t kOtherThreadWaitCapUs =
    (static_cast<uint64_t>(kUdsMaxRequestWaitMs) + kUdsResponseTimeoutMs) * 1000;

bool OwnedHere() { return g_txOwner.load(std::memory_order_acquire) == std::this_thread::get_id(); }

bool Closing() { return GetPump().QuitRequested(); }

bool ProgramOwnRequest() { return t_programScope > 0; }

bool HandBack() { return t_handBackScope > 0; }

// The program refuses a call (nothing of it reaches the ECU): its result 0.
int RefusedCall(UdsRefusal why)
{
    t_lastRefusal = why;
    return 0;
}

bool TakeMutex()
{
    if (OwnedHere())
        return false; // never lock twice on one thread
    if (!g_txMutex.try_lock())
        return false;
    g_txOwner.store(std::this_thread::get_id(), std::memory_order_release);
    g_inFlight.store(true, std::memory_order_release);
    g_holder = ++g_nextHolder;
    return true;
}

void GiveMutex()
{
    g_serviceActive = false;
    g_rawActive = false;
    g_inFlight.store(false, std::memory_order_release);
    g_txOwner.store(std::thread::id(), std::memory_order_release);
    g_txMutex.unlock();
}

// Bytes of a positive answer that echo the request: the identifier for the
// data-by-identifier services, control type and routine for RoutineControl,
// the sub-function for the services that have one.
size_t EchoLength(uint8_t sid)
{
    switch (sid) {
    case 0x22:
    case 0x2E:
    case 0x2F:
        return 2;
    case 0x31:
        return 3;
    case 0x10:
    case 0x11:
    case 0x19:
    case 0x27:
    case 0x28:
    case 0x85:
        return 1;
    default:
        return 0;
    }
}

bool HasSubFunction(uint8_t sid) { return EchoLength(sid) == 1; }

// True when `response` (its first `length` bytes are the ECU's) can be the
// answer to the request that went out for `sid`: a negative answer naming the
// service, or a positive one echoing what was asked. An answer shorter than
// its echo is judged on the bytes it has; the service call then finds it too
// short.
bool AnswersRequest(const std::vector<uint8_t>& response, uint32_t length, uint8_t sid)
{
    const size_t have = std::min<size_t>(length, response.size());
    if (have == 0)
        return false;
    if (response[0] == 0x7F)
        return have >= 2 && response[1] == sid;
    if (response[0] != static_cast<uint8_t>(sid + 0x40))
        return false;
    if (g_sentRequest.empty() || g_sentRequest[0] != sid)
        return true; // a bare wait for a service other than the one sent
    const uint8_t mask = HasSubFunction(sid) ? 0x7F : 0xFF; // bit 7 asks to suppress the answer
    const size_t echo = EchoLength(sid);
    for (size_t i = 1; i <= echo && i < have && i < g_sentRequest.size(); ++i)
        if ((response[i] & mask) != (g_sentRequest[i] & mask))
            return false;
    return true;
}

// A positive session answer announces the ECU's P2* in 10 ms units.
void NoteAnnouncedTiming(const std::vector<uint8_t>& response, uint32_t length)
{
    if (length >= 6 && response.size() >= 6 && response[0] == 0x50)
        g_announcedPendingMs.store((static_cast<uint32_t>(response[4]) << 8 | response[5]) * 10u);
}

void ReportTimeout(const std::string& caption, bool quiet)
{
    if (TestRunning.load() != 0) {
        if (UdsTimeoutCount.fetch_add(1) + 1 >= kUdsTimeoutsPerBox) {
            UdsTimeoutCount.store(0);
            if (!quiet)
                ShowServiceTimeout(caption, "Service timeout");
        }
    } else if (!quiet && UdsQuiet.load() == 0) {
        ShowServiceTimeout(caption, "Service timeout");
    }
}

// The wait of the transaction's owner: what one round needs to judge it, so
// that the rounds go on while a handler holds the thread (ServeHeldWait).
struct WaitRun {
    uint8_t sid = 0;
    bool sent = false;        // the request's last frame is out
    uint64_t responseUs = 0;  // P2
    uint64_t capUs = 0;       // the longest wait for one request
    uint64_t deadline = 0;
    uint64_t limit = 0;
    int result = -1;          // -1 waiting, 1 the answer is in UdsResponse, 0 ended without one
    bool timedOut = false;    // ended by a time-out (the box rules apply)
    uint64_t lastTrafficUs = 0; // last request or answer on the link, for the keep-alive
};
WaitRun g_run;          // owner thread only
bool g_roundRunning = false; // a round or the keep-alive is under way
// When the held work last returned and how many milliseconds it asked to
// be left alone (owner thread only; cleared for each wait).
bool g_heldAsked = false;
uint64_t g_heldReturnedUs = 0;
uint32_t g_heldAskedMs = 0;

// True once nothing of the request queued last is still to go out: it went
// whole, failed, or nothing was queued. Once the program closes, a wait ends
// only then, so no first frame is left without its consecutive frames.
bool RequestOutWhole() { return TheIsoTpLink().Outcome() != IsoTpLink::RequestOutcome::Sending; }

// One polling round of the wait: the link's transmit and receive steps, the
// answer taken when it is complete, the time limits. True when a frame went
// or came.
bool WaitRound(WaitRun& run)
{
    IsoTpLink& link = TheIsoTpLink();
    const bool progress = link.Poll();
    const uint64_t now = GetClock().NowUs();
    const IsoTpLink::RequestOutcome outcome = link.Outcome();
    if (!run.sent && outcome == IsoTpLink::RequestOutcome::Sent) {
        run.sent = true;
        run.deadline = link.SentAtUs() + run.responseUs;
        run.limit = link.SentAtUs() + run.capUs;
    }
    if (link.RxCompleteFlag()) {
        std::vector<uint8_t> response = link.CopyRxBuffer();
        const uint32_t announced = link.AnnouncedLength();
        link.TakeResponse();
        // Anything else is a late answer to an earlier request or not meant
        // for us: the wait goes on for the right one.
        if (run.sent && AnswersRequest(response, announced, run.sid)) {
            UdsResponse = std::move(response);
            g_responseAnnounced = announced;
            t_lastAnnounced = announced;
            UdsTimeoutCount.store(0);
            run.lastTrafficUs = now;
            if (!IsUdsResponsePending(UdsResponse, run.sid)) {
                NoteAnnouncedTiming(UdsResponse, UdsResponseLength());
                run.result = 1;
                return progress;
            }
            run.deadline = now + static_cast<uint64_t>(UdsPendingTimeoutMs()) * 1000; // the ECU asked for more time
        }
        // No shortcut back to polling: a stream of foreign answers must not
        // hold the wait past its limits.
    }
    bool over = false;
    if (outcome == IsoTpLink::RequestOutcome::Failed)
        over = true; // the request never reached the ECU whole
    else if (link.Receiving())
        over = false; // an answer is coming in, paced by its own frame limit
    else if (!run.sent)
        over = link.TxState() == IsoTpLink::TxIdle && now > run.deadline; // once the first frame is out, the link's limits hold
    else
        over = now > run.deadline || now > run.limit;
    if (over) {
        run.result = 0;
        run.timedOut = true;
    }
    return progress;
}

// The pace of the held work while a message is in flight, in milliseconds.
constexpr uint32_t kHeldRoundMs = 1;

// While the answer is in and a handler still holds the wait, the ECU hears a
// TesterPresent that asks for no answer every kUdsHeldKeepAliveMs, so that a
// session other than the default one is not ended by the ECU's S3 timer.
// Returns the milliseconds until it is due again; nothing else needs the
// link meanwhile.
uint32_t KeepSessionWhileHeld(WaitRun& run)
{
    IsoTpLink& link = TheIsoTpLink();
    link.Poll();
    if (link.RxCompleteFlag())
        link.TakeResponse(); // an ECU that answers all the same
    if (link.TxState() != IsoTpLink::TxIdle)
        return kHeldRoundMs; // the keep-alive is still on its way
    const uint64_t now = GetClock().NowUs();
    const uint64_t periodUs = static_cast<uint64_t>(kUdsHeldKeepAliveMs) * 1000;
    const uint64_t quietUs = now - run.lastTrafficUs;
    if (quietUs < periodUs)
        return static_cast<uint32_t>((periodUs - quietUs + 999) / 1000);
    run.lastTrafficUs = now;
    // The wait's answer is in UdsResponse already: the link is free.
    link.ResetReceiver();
    link.ResetSender();
    if (link.QueueRequest({0x3E, 0x80}) && link.MarkQueued())
        link.Poll();
    return link.TxState() != IsoTpLink::TxIdle ? kHeldRoundMs : kUdsHeldKeepAliveMs;
}

// Serves the owner's wait while a handler that its pump dispatched holds the
// thread: the request goes out whole, its answer is taken, the time limits
// hold; once the answer is in, the session is kept. Returns when it has to
// run again.
uint32_t ServeHeldWait()
{
    if (!OwnedHere() || g_waitDepth == 0 || g_roundRunning)
        return kHeldRoundMs;
    // Once the program is closing nothing more goes to the ECU but the rest
    // of a request already under way: the session is not kept, the wait
    // ends at its next round.
    const bool closing = Closing();
    if (closing && (g_run.result >= 0 || RequestOutWhole()))
        return kUdsHeldKeepAliveMs;
    uint32_t nextMs = kUdsHeldKeepAliveMs; // a wait that ended has nothing more to do
    g_roundRunning = true;
    Clock& clock = GetClock();
    if (g_run.result < 0) {
        // The window system's timer that runs this may come late: on Windows
        // a one-shot window timer waits at least 10 ms, and a whole tick of
        // about 15.6 ms unless the program asked for a finer one. A turn
        // that came later than it asked serves for as long as it was late
        // (up to kHeldCatchUpMaxUs), waiting out the separation times the
        // ECU asked for between consecutive frames itself, so a request that
        // goes out frame by frame keeps its pace for the most part. On time,
        // a turn polls while frames go or come, up to kServeTurnUs.
        const uint64_t start = clock.NowUs();
        uint64_t lateUs = 0;
        if (g_heldAsked) {
            const uint64_t due = g_heldReturnedUs + static_cast<uint64_t>(g_heldAskedMs) * 1000;
            lateUs = start > due ? start - due : 0;
        }
        const uint64_t until = start + std::max(kServeTurnUs, std::min(lateUs, kHeldCatchUpMaxUs));
        IsoTpLink& link = TheIsoTpLink();
        while (g_run.result < 0 && clock.NowUs() < until) {
            if (closing && RequestOutWhole())
                break;
            if (WaitRound(g_run))
                continue;
            if (lateUs == 0 || !link.AwaitingSeparationTime())
                break; // waiting for the ECU: the next turn takes it up
            const uint64_t now = clock.NowUs();
            const uint64_t pause = now < until ? link.IdleSleepUs(until - now) : 0;
            if (pause == 0 || now + pause >= until)
                break;
            clock.SleepUs(pause);
        }
        if (closing)
            nextMs = RequestOutWhole() ? kUdsHeldKeepAliveMs : kHeldRoundMs;
        else
            nextMs = g_run.result == 1 ? KeepSessionWhileHeld(g_run) : g_run.result < 0 ? kHeldRoundMs : nextMs;
    } else if (g_run.result == 1) {
        nextMs = KeepSessionWhileHeld(g_run);
    }
    g_roundRunning = false;
    g_heldAsked = true;
    g_heldReturnedUs = clock.NowUs();
    g_heldAskedMs = nextMs;
    return nextMs;
}

// Sleeps after a round in which nothing moved, no longer than the link
// allows; a frame that came in since `arrivals` was read ends the sleep.
void IdleSleep(bool progress, uint64_t arrivals)
{
    if (progress)
        return;
    const uint64_t sleepUs = TheIsoTpLink().IdleSleepUs(1000);
    if (sleepUs > 0)
        GetClock().SleepUntilFrameUs(sleepUs, arrivals);
}

// The owner thread's hold on the link, its wait's state included: what a
// nested exchange puts aside and gives back.
struct HolderTurn {
    bool serviceActive = false;
    bool rawActive = false;
    int waitDepth = 0;
    WaitRun run;
    bool heldAsked = false;
    uint64_t heldReturnedUs = 0;
    uint32_t heldAskedMs = 0;
};

HolderTurn CurrentTurn()
{
    return {g_serviceActive, g_rawActive, g_waitDepth, g_run, g_heldAsked, g_heldReturnedUs, g_heldAskedMs};
}

void SetTurn(const HolderTurn& turn)
{
    g_serviceActive = turn.serviceActive;
    g_rawActive = turn.rawActive;
    g_waitDepth = turn.waitDepth;
    g_run = turn.run;
    g_heldAsked = turn.heldAsked;
    g_heldReturnedUs = turn.heldReturnedUs;
    g_heldAskedMs = turn.heldAskedMs;
}

// The holder's answer as its wait left it: UdsRequest, UdsResponse, the
// request it answers and its announced length.
struct HolderAnswer {
    std::vector<uint8_t> request;
    std::vector<uint8_t> response;
    std::vector<uint8_t> sent;
    uint32_t announced = 0;
    uint32_t lastAnnounced = 0;
};

HolderAnswer CurrentAnswer()
{
    return {UdsRequest, UdsResponse, g_sentRequest, g_responseAnnounced, t_lastAnnounced};
}

void PutBackAnswer(HolderAnswer&& answer)
{
    UdsRequest = std::move(answer.request);
    UdsResponse = std::move(answer.response);
    g_sentRequest = std::move(answer.sent);
    g_responseAnnounced = answer.announced;
    t_lastAnnounced = answer.lastAnnounced;
}

} // namespace

// ---- Requests nested inside a holder of their own thread ----

// What a user's request nested inside the holder below it puts aside: the
// holder's hold (its wait's state included) until the nested exchange ends,
// and its answer until the holder resumes.
struct UdsNestedExchange {
    uint64_t holder = 0; // the holder it was made inside
    bool ended = false;  // the nested exchange is over; the holder's answer waits to be put back
    HolderTurn turn;     // the holder's hold
    HolderAnswer answer; // the holder's answer
};

namespace {

// Owner thread only, innermost last.
std::vector<std::unique_ptr<UdsNestedExchange>> g_nests;

// The innermost nested exchange if it is over and was made inside the
// holder now using the link; else none.
UdsNestedExchange* EndedNestOfHolder()
{
    return !g_nests.empty() && g_nests.back()->ended && g_nests.back()->holder == g_holder ? g_nests.back().get()
                                                                                          : nullptr;
}

// The holder now using the link resumes: answers that nested exchanges put
// aside for it come back, as if it had waited alone.
void ResumeHolder()
{
    while (UdsNestedExchange* nest = EndedNestOfHolder()) {
        PutBackAnswer(std::move(nest->answer));
        g_nests.pop_back();
    }
}

// ---- The background request (the keep-alive's) ----

// Its state; only the thread that sent it (and holds the link meanwhile)
// touches it.
struct Background {
    bool out = false;          // sent; its answer not in and its time not up
    bool roundRunning = false; // a polling round of it is under way
    bool judging = false;      // its whenOver runs (a box of it may be open)
    WaitRun run;
    UdsBackgroundDone whenOver;
    std::vector<uint8_t> answer; // a negative answer, taken before the link went back
};
Background g_bg;

// Polling rounds one poll of the background request may take while frames
// keep coming (a segmented answer), so that a babbling bus cannot hold it.
constexpr int kBackgroundRoundsPerPoll = 64;

bool BackgroundOutHere() { return OwnedHere() && g_bg.out; }

// The round trip is over: what the owner may need of the answer is taken,
// the link is given back, then the owner learns how it went (it may show a
// box, or close the link, from there); no new background request starts
// until it has returned.
void EndBackground(UdsBackgroundOutcome outcome)
{
    UdsBackgroundDone done = std::move(g_bg.whenOver);
    g_bg.whenOver = nullptr;
    g_bg.answer.clear();
    if (outcome == UdsBackgroundOutcome::Negative)
        g_bg.answer = UdsResponseBytes();
    g_bg.out = false;
    GiveMutex();
    g_bg.judging = true;
    if (done)
        done(outcome);
    g_bg.judging = false;
}

// One polling round of the background request; ends it once its answer is
// in or its time is up. True when a frame went or came.
bool BackgroundRound()
{
    if (!BackgroundOutHere() || g_bg.roundRunning)
        return false;
    // What the caller's own last call met stays as it was.
    const uint32_t lastAnnounced = t_lastAnnounced;
    g_bg.roundRunning = true;
    const bool progress = WaitRound(g_bg.run);
    g_bg.roundRunning = false;
    t_lastAnnounced = lastAnnounced;
    const int result = g_bg.run.result;
    if (result >= 0) {
        UdsBackgroundOutcome outcome = UdsBackgroundOutcome::NoAnswer;
        if (result == 1)
            outcome = !UdsResponse.empty() && UdsResponse[0] == static_cast<uint8_t>(g_bg.run.sid + 0x40)
                          ? UdsBackgroundOutcome::Positive
                          : UdsBackgroundOutcome::Negative;
        EndBackground(outcome);
    }
    return progress;
}

void DropBackground()
{
    if (!BackgroundOutHere())
        return;
    IsoTpLink& link = TheIsoTpLink();
    link.ResetReceiver();
    link.ResetSender();
    EndBackground(UdsBackgroundOutcome::Dropped);
}

// A user's request of this thread waits for the background request's answer
// first, as any wait waits (pumping events, sleeping while nothing moves), at
// most its own time-out. A handler run meanwhile that makes a request of its
// own waits here too. The program's close gives it up.
void AwaitBackground()
{
    UdsDispatchScope dispatch;
    while (BackgroundOutHere()) {
        const uint64_t arrivals = FrameArrivals();
        const bool progress = BackgroundRound();
        if (!BackgroundOutHere())
            break;
        GetPump().PumpPending();
        if (!BackgroundOutHere())
            break;
        if (Closing()) {
            DropBackground(); // the program ends: no need to hear the answer
            break;
        }
        IdleSleep(progress, arrivals);
    }
}

// A user's request nests inside a holder of its own thread: the holder's
// wait is served until its answer is in or its time is up (and a session
// keep-alive still on its way goes out whole), pumping events meanwhile.
void ServeHolderToItsAnswer()
{
    UdsDispatchScope dispatch;
    IsoTpLink& link = TheIsoTpLink();
    for (;;) {
        const uint64_t arrivals = FrameArrivals();
        bool progress = false;
        if (g_waitDepth > 0 && g_run.result < 0) {
            if (g_roundRunning)
                return; // cannot happen: a round pumps nothing
            g_roundRunning = true;
            progress = WaitRound(g_run);
            g_roundRunning = false;
            if (g_run.result >= 0)
                continue;
            // Closing: the holder's wait ends by itself once its request is
            // out whole, when it resumes.
            if (Closing() && RequestOutWhole())
                return;
        } else if (link.TxState() != IsoTpLink::TxIdle) {
            progress = link.Poll(); // the holder's session keep-alive goes out whole first
        } else {
            return;
        }
        GetPump().PumpPending();
        IdleSleep(progress, arrivals);
    }
}

// Puts the holder below aside and makes way for a nested exchange; its
// answer is aside once (a second exchange of the same handler finds it there).
UdsNestedExchange* Nest()
{
    std::unique_ptr<UdsNestedExchange> nest;
    if (EndedNestOfHolder()) {
        nest = std::move(g_nests.back());
        g_nests.pop_back();
        nest->ended = false;
    } else {
        nest = std::make_unique<UdsNestedExchange>();
        nest->holder = g_holder;
        nest->answer = CurrentAnswer();
    }
    nest->turn = CurrentTurn();
    HolderTurn fresh;
    fresh.serviceActive = true;
    SetTurn(fresh);
    g_holder = ++g_nextHolder;
    g_nests.push_back(std::move(nest));
    return g_nests.back().get();
}

// The nested exchange is over: the holder holds the link again (its answer
// comes back when it resumes, so the handler still reads its own), and a
// wait of the holder that is still pumping gets the pump's held work back.
void EndNest(UdsNestedExchange* nest)
{
    ResumeHolder(); // exchanges nested inside this one
    if (g_nests.empty() || g_nests.back().get() != nest)
        return; // cannot happen: exchanges end innermost first
    SetTurn(nest->turn);
    g_holder = nest->holder;
    nest->ended = true;
    if (g_waitDepth > 0)
        GetPump().SetHeldWork(ServeHeldWait);
}

// Counts a user's request that waits for another thread's transaction.
class UserWaiting {
public:
    UserWaiting() { g_usersWaiting.fetch_add(1); }
    ~UserWaiting() { g_usersWaiting.fetch_sub(1); }
    UserWaiting(const UserWaiting&) = delete;
    UserWaiting& operator=(const UserWaiting&) = delete;
};

enum class Turn { Refused, Taken, TakenOver, Nested };

Turn RefusedTurn(UdsRefusal why)
{
    t_lastRefusal = why;
    return Turn::Refused;
}

// The one place that decides whether a request may use the link now, and
// waits its turn where the rules say so (UdsLink.h). `mayNest`: a service
// transaction may nest inside a holder of its thread, a bare request may not.
Turn TakeTurn(bool mayNest, UdsNestedExchange** nest)
{
    const bool own = ProgramOwnRequest();
    std::optional<UserWaiting> waiting;
    const uint64_t since = GetClock().NowUs();
    for (;;) {
        if (Closing() && !HandBack())
            return RefusedTurn(UdsRefusal::Closing);
        if (!UdsLinkUp())
            return RefusedTurn(UdsRefusal::LinkClosed);
        if (BackgroundOutHere()) {
            if (own)
                return RefusedTurn(UdsRefusal::Busy);
            AwaitBackground(); // its owner may close the link meanwhile
            continue;
        }
        if (OwnedHere()) {
            // A bare request of this thread that nobody waits for any more
            // is taken over; anything else is a holder below on the stack.
            if (g_rawActive && !g_serviceActive && g_waitDepth == 0)
                return Turn::TakenOver;
            if (own || !mayNest)
                return RefusedTurn(UdsRefusal::Busy);
            ServeHolderToItsAnswer();
            if (Closing() && !HandBack())
                return RefusedTurn(UdsRefusal::Closing);
            if (!UdsLinkUp())
                return RefusedTurn(UdsRefusal::LinkClosed);
            *nest = Nest();
            return Turn::Nested;
        }
        if (own && g_usersWaiting.load() > 0)
            return RefusedTurn(UdsRefusal::Busy); // a user's request waits for the link
        if (TakeMutex())
            return Turn::Taken;
        if (own)
            return RefusedTurn(UdsRefusal::Busy);
        // Another thread's transaction: its end is waited for, pumping events.
        if (!waiting)
            waiting.emplace();
        if (GetClock().NowUs() - since > kOtherThreadWaitCapUs)
            return RefusedTurn(UdsRefusal::Busy);
        {
            UdsDispatchScope dispatch;
            GetPump().PumpPending();
        }
        if (!g_inFlight.load(std::memory_order_acquire))
            continue;
        GetClock().SleepUs(1000);
    }
}

int WaitCore(uint8_t sid, const std::string& caption, bool quiet)
{
    // A bare wait while our background request is out would wait for the
    // background's answer: that one ends first.
    if (BackgroundOutHere())
        AwaitBackground();
    bool rawWait = false;
    if (!OwnedHere()) {
        // A wait without a transaction still must not poll the link under
        // somebody else's request.
        if (!TakeMutex())
            return RefusedCall(UdsRefusal::Busy);
        g_rawActive = true;
        rawWait = true;
    } else if (g_waitDepth > 0) {
        // A bare wait from a handler inside our own wait has nothing of its
        // own to wait for: it would steal the response.
        return RefusedCall(UdsRefusal::Busy);
    }
    ResumeHolder();
    ++g_waitDepth;

    IsoTpLink& link = TheIsoTpLink();
    Clock& clock = GetClock();
    const uint64_t start = clock.NowUs();
    WaitRun& run = g_run;
    run = WaitRun{};
    run.sid = sid;
    run.responseUs = static_cast<uint64_t>(UdsResponseTimeoutMs.load()) * 1000;
    run.capUs = static_cast<uint64_t>(kUdsMaxRequestWaitMs) * 1000;
    // Until the request is out, the response time also bounds a first frame
    // the adapter keeps refusing. Once it is out, the response time runs
    // from its last frame; "pending" answers restart it with P2*, up to the
    // cap.
    run.sent = link.Outcome() == IsoTpLink::RequestOutcome::None; // a wait with nothing sent
    run.deadline = start + run.responseUs;
    run.limit = start + run.capUs;
    run.lastTrafficUs = start;
    // The pump runs held work first a millisecond after it was handed over.
    g_heldAsked = true;
    g_heldReturnedUs = start;
    g_heldAskedMs = kHeldRoundMs;
    // A box, a file dialog or a menu opened by a handler below would stop
    // this loop for as long as it stays open: the pump goes on serving the
    // link meanwhile.
    GetPump().SetHeldWork(ServeHeldWait);
    uint64_t pumpedUs = start;
    bool pumpedOnce = false;
    {
        UdsDispatchScope dispatch;
        while (run.result < 0) {
            // A frame that comes in from here on ends the sleep below.
            const uint64_t arrivals = FrameArrivals();
            g_roundRunning = true;
            const bool progress = WaitRound(run);
            g_roundRunning = false;
            if (run.result >= 0)
                break;
            if (Closing() && RequestOutWhole()) {
                run.result = 0; // nothing waits for an answer once the program closes
                break;
            }
            // While a request goes out frame by frame (its first frame waits
            // for the ECU's flow control, then its consecutive frames follow)
            // the window is served every kPumpWhileBusyUs only: the ECU's flow
            // control comes within a frame time or two, and the frames behind
            // it would wait for whatever the window does meanwhile. Once the
            // request is out the window is served at once, then at the same
            // pace while the answer is awaited.
            const uint64_t now = clock.NowUs();
            const bool goingOut = link.TxState() != IsoTpLink::TxIdle;
            if ((!goingOut && !pumpedOnce) || now - pumpedUs >= kPumpWhileBusyUs) {
                pumpedOnce = true;
                pumpedUs = now;
                GetPump().PumpPending();
                // A request nested in a handler put this wait's answer aside:
                // it is back now.
                ResumeHolder();
                if (run.result >= 0)
                    break; // served to its end while a handler held the thread
            }
            IdleSleep(progress, arrivals);
        }
        // Every wait serves the window's events at least once, one that ended
        // before its first turn too.
        if (!pumpedOnce)
            GetPump().PumpPending();
    }
    GetPump().SetHeldWork({});
    ResumeHolder();
    const int result = run.result;
    if (result == 0 && run.timedOut)
        ReportTimeout(caption, quiet);

    --g_waitDepth;
    if (rawWait || (g_rawActive && !g_serviceActive)) {
        ResumeHolder();
        GiveMutex();
    }
    return result;
}

} // namespace

// ---- The marks of a thread's requests ----

UdsProgramRequestScope::UdsProgramRequestScope() { ++t_programScope; }
UdsProgramRequestScope::~UdsProgramRequestScope() { --t_programScope; }
UdsClosingHandBackScope::UdsClosingHandBackScope() { ++t_handBackScope; }
UdsClosingHandBackScope::~UdsClosingHandBackScope() { --t_handBackScope; }

UdsDispatchScope::UdsDispatchScope() : program_(t_programScope), handBack_(t_handBackScope)
{
    t_programScope = 0;
    t_handBackScope = 0;
}

UdsDispatchScope::~UdsDispatchScope()
{
    t_programScope = program_;
    t_handBackScope = handBack_;
}

UdsRefusal UdsLastRefusalHere() { return t_lastRefusal; }

bool UdsProgramRequestsHere() { return ProgramOwnRequest(); }

UdsLinkPhase UdsCurrentPhase()
{
    if (Closing())
        return UdsLinkPhase::Closing;
    if (!g_inFlight.load(std::memory_order_acquire))
        return UdsLinkPhase::Idle;
    if (!OwnedHere())
        return UdsLinkPhase::Held;
    if (g_bg.out)
        return UdsLinkPhase::Background;
    if (g_waitDepth > 0 && g_run.result < 0)
        return RequestOutWhole() ? UdsLinkPhase::Awaiting : UdsLinkPhase::Sending;
    return UdsLinkPhase::Held;
}

uint32_t UdsResponseLength()
{
    const size_t held = UdsResponse.size();
    return g_responseAnnounced < held ? g_responseAnnounced : static_cast<uint32_t>(held);
}

std::vector<uint8_t> UdsResponseBytes()
{
    return std::vector<uint8_t>(UdsResponse.begin(), UdsResponse.begin() + static_cast<std::ptrdiff_t>(UdsResponseLength()));
}

int IsUdsResponsePending(const std::vector<uint8_t>& response, uint8_t sid)
{
    return response.size() >= 3 && response[0] == 0x7F && response[1] == sid && response[2] == 0x78 ? 1 : 0;
}

bool UdsRequestInFlight() { return g_inFlight.load(std::memory_order_acquire); }

bool UdsLastCallRefusedHere() { return t_lastRefusal != UdsRefusal::None; }

uint32_t UdsLastResponseLengthHere() { return t_lastAnnounced; }

uint32_t UdsPendingTimeoutMs() { return std::max(kUdsPendingTimeoutMs, g_announcedPendingMs.load()); }

UdsTransaction::UdsTransaction()
{
    t_lastRefusal = UdsRefusal::None;
    const Turn turn = TakeTurn(true, &nest_); // a holder it nests in keeps its own last length
    t_lastAnnounced = 0;
    switch (turn) {
    case Turn::Refused:
        return;
    case Turn::TakenOver:
        g_rawActive = false;
        break;
    case Turn::Taken:
    case Turn::Nested:
        break;
    }
    g_serviceActive = true;
    acquired_ = true;
}

UdsTransaction::~UdsTransaction()
{
    if (!acquired_)
        return;
    if (nest_) {
        EndNest(nest_);
        return;
    }
    ResumeHolder();
    GiveMutex();
}

int PrepareUdsRequest(const std::vector<uint8_t>& request, uint32_t /*length*/)
{
    if (OwnedHere() && !BackgroundOutHere() && (g_serviceActive || g_rawActive)) {
        // The holder's next request (or a bare request from a handler inside
        // a wait of its thread, which has no transaction to nest with).
        if (g_waitDepth > 0)
            return RefusedCall(UdsRefusal::Busy);
        ResumeHolder();
        // Once the program closes no request starts but the hand-back.
        if (Closing() && !HandBack())
            return RefusedCall(UdsRefusal::Closing);
        // A closed adapter takes nothing: refused here, not timed out later.
        if (!UdsLinkUp())
            return RefusedCall(UdsRefusal::LinkClosed);
    } else {
        // A bare request takes the link as a transaction would, but does
        // not nest.
        t_lastRefusal = UdsRefusal::None;
        UdsNestedExchange* none = nullptr;
        switch (TakeTurn(false, &none)) {
        case Turn::Refused:
            return 0;
        case Turn::Taken:
        case Turn::TakenOver:
        case Turn::Nested:
            break;
        }
        g_rawActive = true;
    }
    IsoTpLink& link = TheIsoTpLink();
    link.ResetReceiver();
    link.ResetSender();
    link.DiscardStaleFrames();
    g_sentRequest = request;
    if (!link.QueueRequest(request) || !link.MarkQueued()) {
        if (g_rawActive && !g_serviceActive)
            GiveMutex();
        return 0;
    }
    return 1;
}

int UdsStartBackgroundRequest(const std::vector<uint8_t>& request, UdsBackgroundDone whenOver)
{
    // The program's own request: it never waits, and never goes while a
    // user's request waits for the link or the last one is still judged.
    if (request.empty())
        return 0;
    if (Closing())
        return RefusedCall(UdsRefusal::Closing);
    if (!UdsLinkUp())
        return RefusedCall(UdsRefusal::LinkClosed);
    if (g_bg.judging || g_usersWaiting.load() > 0 || !TakeMutex())
        return RefusedCall(UdsRefusal::Busy);
    IsoTpLink& link = TheIsoTpLink();
    link.ResetReceiver();
    link.ResetSender();
    link.DiscardStaleFrames();
    g_sentRequest = request;
    if (!link.QueueRequest(request) || !link.MarkQueued()) {
        GiveMutex();
        return 0;
    }
    // The same limits as a wait for it would have.
    const uint64_t now = GetClock().NowUs();
    WaitRun& run = g_bg.run;
    run = WaitRun{};
    run.sid = request[0];
    run.responseUs = static_cast<uint64_t>(UdsResponseTimeoutMs.load()) * 1000;
    run.capUs = static_cast<uint64_t>(kUdsMaxRequestWaitMs) * 1000;
    run.sent = link.Outcome() == IsoTpLink::RequestOutcome::None;
    run.deadline = now + run.responseUs;
    run.limit = now + run.capUs;
    run.lastTrafficUs = now;
    g_bg.whenOver = std::move(whenOver);
    g_bg.answer.clear();
    g_bg.out = true;
    BackgroundRound(); // its first frame goes out now
    return 1;
}

const std::vector<uint8_t>& UdsBackgroundAnswer() { return g_bg.answer; }

bool UdsPollBackgroundRequest()
{
    if (!BackgroundOutHere())
        return false;
    if (Closing()) {
        DropBackground(); // nothing more goes to the ECU, nothing is waited for
        return false;
    }
    for (int round = 0; round < kBackgroundRoundsPerPoll && BackgroundRound(); ++round) {
    }
    return BackgroundOutHere();
}

bool UdsBackgroundRequestOut() { return BackgroundOutHere(); }

void UdsDropBackgroundRequest() { DropBackground(); }

bool UdsLinkUp()
{
    const CanPort* port = GetCanPort();
    return !port || port->Ready();
}

UdsLinkState UdsAwaitLink()
{
    const bool own = ProgramOwnRequest();
    std::optional<UserWaiting> waiting;
    const uint64_t since = GetClock().NowUs();
    for (;;) {
        if (Closing())
            return UdsLinkState::Closing;
        if (!UdsLinkUp())
            return UdsLinkState::Closed;
        if (BackgroundOutHere()) {
            if (own)
                return UdsLinkState::Busy;
            AwaitBackground();
            continue;
        }
        // A holder of this thread below: the action's requests nest inside it.
        if (OwnedHere())
            return own ? UdsLinkState::Busy : UdsLinkState::Free;
        if (!UdsRequestInFlight())
            return UdsLinkState::Free;
        if (own || GetClock().NowUs() - since > kOtherThreadWaitCapUs)
            return UdsLinkState::Busy;
        if (!waiting)
            waiting.emplace();
        {
            UdsDispatchScope dispatch;
            GetPump().PumpPending();
        }
        if (UdsRequestInFlight())
            GetClock().SleepUs(1000);
    }
}

int WaitUdsResponse(uint8_t sid, const std::string& caption) { return WaitCore(sid, caption, false); }

int WaitUdsResponseQuiet(uint8_t sid, const std::string& caption) { return WaitCore(sid, caption, true); }

void ShowServiceTimeout(const std::string& caption, const std::string& text)
{
    ShowMessage(text, caption, MsgIcon::Exclamation);
}

void InitUdsLink()
{
    DelayPumpingMessagesFixed(kUdsResponseTimeoutMs);
    ResetUdsLink();
}

namespace {
// Resets the link's state while nobody holds it; a request that runs is left
// alone. Nothing is sent.
template <typename Work>
void WhileTheLinkIsFree(Work work)
{
    if (!TakeMutex())
        return;
    work();
    GiveMutex();
}
} // namespace

void ResetUdsLink()
{
    UdsResponseTimeoutMs.store(kUdsResponseTimeoutMs);
    WhileTheLinkIsFree([] {
        IsoTpLink& link = TheIsoTpLink();
        link.ResetReceiver();
        link.ResetSender();
        g_announcedPendingMs.store(0);
        DownloadMaxBlockLength.store(0);
    });
}

void ResetUdsBuffers()
{
    WhileTheLinkIsFree([] {
        UdsResponse.clear();
        UdsRequest.clear();
        g_responseAnnounced = 0;
        g_sentRequest.clear();
        g_announcedPendingMs.store(0);
        TheIsoTpLink().ClearBuffers();
        DownloadMaxBlockLength.store(0);
    });
}

} // namespace tarvel
