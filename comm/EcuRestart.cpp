#include "EcuRestart.h"

#include "Clock.h"
#include "DelayPumping.h"
#include "Pump.h"
#include "UdsEngine.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tarvel {

namespace {

const char* const kCaptionTesterPresent = "UDS TesterPresent (0x3E)";
const char* const kCaptionReadById = "ReadById (0x22)";

std::atomic<bool> g_pending{false};
std::atomic<uint64_t> g_resetAtUs{0};

std::mutex& LostMutex()
{
    static std::mutex m;
    return m;
}

std::function<void()>& LostHandler()
{
    static std::function<void()> handler;
    return handler;
}

uint64_t AllowanceUs() { return static_cast<uint64_t>(kEcuRestartAllowanceMs) * 1000; }

// Milliseconds from now until `untilUs`, rounded up.
uint32_t MsUntil(uint64_t nowUs, uint64_t untilUs)
{
    return untilUs > nowUs ? static_cast<uint32_t>((untilUs - nowUs + 999) / 1000) : 0;
}

// What one question found.
enum class Heard { Answer, Silence, Refused };

// One question, waited for no longer than the probe period: TesterPresent
// with an answer wanted (any answer naming the service counts: an ECU that
// refuses it runs all the same), or the read of the active session. A
// time-out here is the restart's silence, not a fault of a running test: it
// shows nothing and is not counted. `session` gets the session the ECU says
// it runs in (22 F1 86: 0x01 is the default session a restarted ECU runs in),
// 0 when it did not say.
Heard AskEcu(std::vector<uint8_t> request, uint8_t* session = nullptr)
{
    UdsTransaction tx;
    if (!tx.Acquired())
        return Heard::Refused; // the program closes, or the link went
    const uint32_t timeoutsBefore = UdsTimeoutCount.load();
    const uint32_t responseMs = UdsResponseTimeoutMs.exchange(kEcuRestartProbeMs);
    const uint8_t sid = request[0];
    UdsRequest = std::move(request);
    const bool prepared = PrepareUdsRequest(UdsRequest, static_cast<uint32_t>(UdsRequest.size())) == 1;
    const bool answered = prepared && WaitUdsResponseQuiet(sid, sid == 0x3E ? kCaptionTesterPresent : kCaptionReadById) == 1;
    UdsResponseTimeoutMs.store(responseMs);
    if (!answered)
        UdsTimeoutCount.store(timeoutsBefore);
    if (!prepared)
        return Heard::Refused;
    if (session)
        *session = answered && UdsResponseLength() >= 4 && UdsResponse[0] == 0x62 && UdsResponse[1] == 0xF1 &&
                           UdsResponse[2] == 0x86
                       ? UdsResponse[3]
                       : 0;
    return answered ? Heard::Answer : Heard::Silence;
}

} // namespace

void NoteEcuReset()
{
    g_resetAtUs.store(GetClock().NowUs());
    g_pending.store(true);
}

bool EcuRestartPending()
{
    if (!g_pending.load())
        return false;
    return GetClock().NowUs() < g_resetAtUs.load() + AllowanceUs();
}

void ClearEcuRestart() { g_pending.store(false); }

EcuRestartEnd WaitForEcuRestart(const std::function<bool()>& stopped, uint32_t fixedMs)
{
    Clock& clock = GetClock();
    const uint64_t resetAt = g_pending.load() ? g_resetAtUs.load() : clock.NowUs();
    auto ended = [&stopped] { return GetPump().QuitRequested() || (stopped && stopped()); };

    // The caller's own time first.
    const uint64_t fixedEnd = resetAt + static_cast<uint64_t>(fixedMs) * 1000;
    if (clock.NowUs() < fixedEnd)
        DelayPumpingMessages(MsUntil(clock.NowUs(), fixedEnd));
    if (ended())
        return EcuRestartEnd::Stopped;

    // The ECU counts as back only once it has shown that it restarted: it
    // was heard silent, or it says it runs in the default session. An answer
    // before either may come from the old software, before its restart.
    const uint64_t deadline = resetAt + AllowanceUs();
    bool silenceHeard = false;
    bool sessionUnknown = false; // it answered but does not say its session: only silence tells
    for (;;) {
        const uint64_t askedAt = clock.NowUs();
        Heard heard = AskEcu({0x3E, 0x00});
        bool back = false;
        if (heard == Heard::Answer) {
            back = silenceHeard;
            if (!back && !sessionUnknown) {
                uint8_t session = 0;
                heard = AskEcu({0x22, 0xF1, 0x86}, &session);
                back = session == 0x01;
                sessionUnknown = heard == Heard::Answer && session == 0;
            }
        }
        if (heard == Heard::Silence)
            silenceHeard = true;
        if (back)
            ClearEcuRestart();
        if (ended())
            return EcuRestartEnd::Stopped;
        if (back)
            return EcuRestartEnd::Answered;
        const uint64_t now = clock.NowUs();
        if (now >= deadline) {
            ClearEcuRestart();
            // An ECU that answered all along but cannot say its session runs.
            return sessionUnknown ? EcuRestartEnd::Answered : EcuRestartEnd::NoAnswer;
        }
        const uint64_t next = std::min(askedAt + static_cast<uint64_t>(kEcuRestartProbeMs) * 1000, deadline);
        if (now < next)
            DelayPumpingMessages(MsUntil(now, next));
        if (ended())
            return EcuRestartEnd::Stopped;
    }
}

void SetEcuLostHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(LostMutex());
    LostHandler() = std::move(handler);
}

void CloseLinkToLostEcu()
{
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(LostMutex());
        handler = LostHandler();
    }
    if (handler)
        handler();
}

} // namespace tarvel
