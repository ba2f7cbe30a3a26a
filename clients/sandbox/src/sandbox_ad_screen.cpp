/*
 * Holds what is on the ad screen: at most one full-screen ad, and banners by key, each with the
 * actions to run when it is tapped, closed or earns its reward. The ad clients put ads in, the
 * overlay reads copies and reports taps, and tick advances the clock that countdowns use. One
 * mutex guards all state. Actions are taken out under the lock and run after it is released,
 * because they may call back into this class and std::mutex is not recursive.
 */
#include <cmath>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_ads.hpp"

namespace clients::sandbox {

double FullScreenAdView::remaining(double now) const { return std::max(0.0, shownAt + countdown - now); }

bool SandboxAdScreen::present(FullScreenAdView view, Actions actions) {
    std::lock_guard lock(mutex_);
    if (up_) return false;
    view.id = nextId_++;
    // Uses the time of the last tick, so the countdown is measured on the clock tick is given.
    view.shownAt = now_;
    ++shown_[view.format];
    up_ = std::move(view);
    upActions_ = std::move(actions);
    return true;
}

std::optional<FullScreenAdView> SandboxAdScreen::fullScreen() const {
    std::lock_guard lock(mutex_);
    return up_;
}

bool SandboxAdScreen::close() {
    Actions a;
    {
        std::lock_guard lock(mutex_);
        if (!up_) return false;
        // Moving the actions out and clearing the ad first lets the closed action present the next
        // ad, and a second close finds nothing to report.
        a = std::move(upActions_);
        up_.reset();
    }
    if (a.closed) a.closed();
    return true;
}

bool SandboxAdScreen::click() {
    std::function<void()> clicked;
    {
        std::lock_guard lock(mutex_);
        if (!up_) return false;
        clicked = upActions_.clicked;
    }
    if (clicked) clicked();
    return true;
}

void SandboxAdScreen::tick(double now, std::optional<double> autoClose) {
    std::function<void()> earned;
    bool closeNow = false;
    {
        std::lock_guard lock(mutex_);
        now_ = now;
        if (!up_) return;
        // rewardEarned makes this happen once per ad, on the first tick at or past the end of the
        // countdown.
        if (up_->format == "Rewarded" && !up_->rewardEarned && up_->remaining(now) <= 1e-6) {
            up_->rewardEarned = true;
            earned = upActions_.earned;
        }
        closeNow = autoClose && now - up_->shownAt >= *autoClose - 1e-6;
    }
    // The reward goes before the close: with a countdown and an auto-close both of 5 seconds, one
    // tick runs earned and then closed.
    if (earned) earned();
    if (closeNow) close();
}

void SandboxAdScreen::putBanner(BannerAdView view, Actions actions) {
    std::lock_guard lock(mutex_);
    bannerActions_[view.key] = std::move(actions);
    banners_[view.key] = std::move(view);
}

void SandboxAdScreen::removeBanner(const std::string& key) {
    std::lock_guard lock(mutex_);
    banners_.erase(key);
    bannerActions_.erase(key);
}

std::vector<BannerAdView> SandboxAdScreen::banners() const {
    std::lock_guard lock(mutex_);
    std::vector<BannerAdView> out;
    for (const auto& [k, v] : banners_) out.push_back(v);
    return out;
}

bool SandboxAdScreen::updateBanner(const std::string& key, const std::function<void(BannerAdView&)>& change) {
    std::lock_guard lock(mutex_);
    auto it = banners_.find(key);
    if (it == banners_.end()) return false;
    // `change` runs under the lock, so it must not call this class again.
    change(it->second);
    return true;
}

bool SandboxAdScreen::collapseBanner(const std::string& key) {
    std::function<void()> closed;
    {
        std::lock_guard lock(mutex_);
        auto it = banners_.find(key);
        // Collapsing twice reports closed only once.
        if (it == banners_.end() || !it->second.expanded) return false;
        it->second.expanded = false;
        closed = bannerActions_[key].closed;
    }
    if (closed) closed();
    return true;
}

bool SandboxAdScreen::clickBanner(const std::string& key) {
    std::function<void()> clicked;
    {
        std::lock_guard lock(mutex_);
        auto it = banners_.find(key);
        if (it == banners_.end() || !it->second.visible || !it->second.loaded) return false;
        clicked = bannerActions_[key].clicked;
    }
    if (clicked) clicked();
    return true;
}

std::map<std::string, int> SandboxAdScreen::shownCounts() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace clients::sandbox
