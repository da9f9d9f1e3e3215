#include "ShowingPace.h"

#include <algorithm>

namespace tarvel {

ShowingPace::ShowingPace(const PageContext& context, uint32_t periodMs, std::function<void()> show)
    : context_(context), periodMs_(periodMs), show_(std::move(show)),
      timer_(context.timers.Create([this] { OnTimer(); }))
{
}

void ShowingPace::Now()
{
    held_ = false;
    timer_->Stop();
    shownOnce_ = true;
    shownAtMs_ = context_.clock.NowMs();
    if (show_)
        show_();
}

void ShowingPace::Progress(bool atOnce)
{
    if (atOnce) {
        Now();
        return;
    }
    held_ = true;
    if (timer_->IsRunning())
        return;
    // Due now or later: shown from the timer either way, so that the
    // showing falls into the next wait, while the next request is on the
    // bus, and not between an answer and the request that follows it.
    const uint64_t since = context_.clock.NowMs() - shownAtMs_;
    const uint64_t wait = shownOnce_ && since < periodMs_ ? periodMs_ - since : 0;
    timer_->Start(static_cast<uint32_t>(std::max<uint64_t>(wait, kSoonMs)));
}

void ShowingPace::OnTimer()
{
    timer_->Stop();
    if (held_)
        Now();
}

} // namespace tarvel
