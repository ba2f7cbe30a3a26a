/*
 * Decides when to show the rate panel and runs the store's in-app review. RateUsP counts its
 * starts in the store, and a high enough rating passes to the current InAppReview. That component
 * asks for a review flow, then launches it, with update polling one future per stage.
 */
#include "game/flow/rate_us.hpp"

#include "clients/client_set.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "game/flow/menu_settings.hpp"

namespace {
engine::ProcessStatic<InAppReview*> g_review{"InAppReview.Instance", nullptr};
}

// ---- the rate panel -------------------------------------------------------------------------------

void RateUsP::start() {
    engine::KeyValueStore& s = world().store();
    // A non-zero value under either key ends the counting for good, until the store changes.
    if (s.getInt(CanShowKey) != 0 || s.getInt(RatingKey) != 0) return;
    const int rate = s.getInt(RateKey) + 1;
    s.setInt(RateKey, rate);
    // A stored 2 becomes 3, shows the panel and goes back to 0, so the panel returns on every
    // third counted start.
    if (rate == 3) {
        if (rateUs) rateUs->setActive(true);
        s.setInt(RateKey, 0);
    }
}

void RateUsP::SubmitRating(int starId) {
    // starId is a zero-based index: 3 lights four stars, or fewer if the list is shorter.
    for (int i = 0; i <= starId && i < static_cast<int>(star.size()); ++i)
        if (star[static_cast<size_t>(i)]) star[static_cast<size_t>(i)]->sprite = shineStar;
    starNo = starId;
    invoke("RateWait", 0.5f);
}

void RateUsP::RateWait() {
    // Index 3 or higher, so four stars or more, leads to the store review; lower ratings just
    // close the panel.
    if (starNo > 2) {
        world().store().setInt(CanShowKey, 1);
        if (InAppReview* review = InAppReview::Instance()) review->RequestAppReview();
    }
    CloseRatePanel();
}

void RateUsP::CloseRatePanel() {
    if (rateUs) rateUs->setActive(false);
}

void RateUsP::ratus() { GameLinks::Open(world(), GameLinks::Load(world()).StorePage, "store page"); }

// ---- the store review -----------------------------------------------------------------------------

InAppReview* InAppReview::Instance() { return g_review.get(); }

void InAppReview::awake() { g_review = this; }

void InAppReview::onDestroy() {
    // Clears the pointer only if it is still this object, so a newer instance set in awake stays
    // registered.
    if (g_review.get() == this) g_review = nullptr;
}

void InAppReview::ShowInGameRating() { RequestAppReview(); }

void InAppReview::RequestAppReview() {
    // One request at a time; calls during a running flow are dropped.
    if (stage_ != Stage::Idle) return;
    _reviewManager = clients::Clients().review;
    if (!_reviewManager) return;  // no store on this device
    request_ = _reviewManager->RequestReviewFlow();
    stage_ = Stage::Requesting;
}

// The flows complete on the store's thread; their results are read here, on the game's frame.
void InAppReview::update() {
    if (stage_ == Stage::Requesting) {
        if (request_.status() == clients::kFutureStatusPending) return;
        const clients::review::ReviewInfo* info = request_.result();
        // A failed request returns to Idle, so a later call can try again.
        if (request_.status() != clients::kFutureStatusComplete || request_.error() != 0 || !info) {
            stage_ = Stage::Idle;
            return;
        }
        launch_ = _reviewManager->LaunchReviewFlow(*info);
        stage_ = Stage::Launching;
    } else if (stage_ == Stage::Launching) {
        if (launch_.status() == clients::kFutureStatusPending) return;
        if (launch_.status() == clients::kFutureStatusComplete && launch_.error() == 0)
            engine::logInfo("In app Review Successfull!");
        stage_ = Stage::Idle;
    }
}
