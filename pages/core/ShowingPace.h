// The pace at which a page shows a progress that changes many times a second
// (the blocks of a download, the trips of a recorder read): as often as the
// eye needs, not at every change. Showing takes the window's thread, and a
// request of the link that waits for it leaves the bus idle meanwhile. So a
// change is shown from a timer, once its time has come and never sooner
// than a moment after it: from the wait of the request that follows, while
// that one is on the bus, even when no further change follows. Anything else
// (a line, a button's state, the end) shows at once.
#pragma once

#include "PageContext.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tarvel {

class ShowingPace {
public:
    // `show` tells the window to show the page's state (the logic's Changed).
    ShowingPace(const PageContext& context, uint32_t periodMs, std::function<void()> show);
    ShowingPace(const ShowingPace&) = delete;
    ShowingPace& operator=(const ShowingPace&) = delete;

    // Shows the state at once (a held progress with it).
    void Now();
    // The progress changed: shown at once when `atOnce` (its end, say);
    // otherwise when the period since the state was last shown is over, and
    // no sooner than kSoonMs from now.
    void Progress(bool atOnce);
    // A change whose time has come is shown this much later.
    static constexpr uint32_t kSoonMs = 2;
    bool Holding() const { return held_; }
    uint32_t PeriodMs() const { return periodMs_; }

private:
    void OnTimer();

    const PageContext& context_;
    uint32_t periodMs_;
    std::function<void()> show_;
    std::unique_ptr<Timer> timer_;
    bool held_ = false;
    bool shownOnce_ = false;
    uint64_t shownAtMs_ = 0;
};

} // namespace tarvel
