// The pace at which a page shows a progress that changes many times a second
// (the blocks of a download, the trips of a recorder read): as often as the
// eye needs, not at every change. Showing takes the window's thread, and the
// link's next request waits for it meanwhile. A change held back is shown
// once its time has come, from a timer, even when no further change follows;
// anything else (a line, a box's state, the end) shows at once.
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
    // The progress changed: shown at once when `atOnce` (its end, say) or
    // when the state was last shown at least the period ago; otherwise
    // shown when the period since then is over.
    void Progress(bool atOnce);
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
