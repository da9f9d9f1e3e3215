#include "ShowingPace.h"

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
    const uint64_t since = context_.clock.NowMs() - shownAtMs_;
    if (atOnce || !shownOnce_ || since >= periodMs_) {
        Now();
        return;
    }
    held_ = true;
    if (!timer_->IsRunning())
        timer_->Start(static_cast<uint32_t>(periodMs_ - since));
}

void ShowingPace::OnTimer()
{
    timer_->Stop();
    if (held_)
        Now();
}

} // namespace tarvel
