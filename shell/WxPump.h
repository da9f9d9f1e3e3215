// The GUI's message pump: waits of the program call it between their checks.
#pragma once

#include "Pump.h"

#include <atomic>
#include <functional>
#include <memory>

namespace tarvel {

class WxPump : public MessagePump {
public:
    WxPump();
    ~WxPump() override;

    // On the main thread dispatches what is pending; on any other thread does
    // nothing (the waiting thread only sleeps).
    void PumpPending() override;
    // Main thread only: a timer runs `work` while a pumped wait is on the
    // stack, in whatever loop a handler holds the thread: a millisecond after
    // it was handed over, then after as many milliseconds as each run
    // returns.
    void SetHeldWork(HeldWork work) override;
    // Set once the main window starts closing (BeginProgramEnd), so pumped
    // waits end early; false takes it back (a test that goes on).
    void SetMainWindowClosing(bool closing) { closing ? BeginProgramEnd() : ClearProgramEnd(); }
    // How many waits of the main thread are dispatching events right now. A
    // handler that runs while this is above 0 has a wait below it on the
    // stack, whose caller still uses the windows once the wait returns.
    int Depth() const { return depth_; }

    // Counts the program's handlers on the main thread's stack: the
    // application opens one around every event handler it calls, a timer
    // around its tick. A handler still on the stack when the main window is
    // asked to close would return into freed windows: the close waits until
    // the count is back to the close's own.
    class HandlerScope {
    public:
        HandlerScope();
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
    };
    static int HandlersRunning();

private:
    class HeldTimer;
    void RunHeldWork();

    int depth_ = 0; // main thread only
    HeldWork heldWork_;
    unsigned handedOver_ = 0; // counts SetHeldWork calls
    std::unique_ptr<HeldTimer> heldTimer_;
};

} // namespace tarvel
