#pragma once
// The rate-us panel, offered on every third start of its scene until the player gives four or
// five stars (or a rating is stored), and the store's in-app review that a high rating starts.
#include <cstdint>
#include <vector>

#include "clients/future.hpp"
#include "clients/review.hpp"
#include "engine/core/component.hpp"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

class RateUsP : public engine::Component {
public:
    static constexpr const char* RateKey = "Rate";
    static constexpr const char* CanShowKey = "CanSHow";
    static constexpr const char* RatingKey = "Rating";

    void start() override;
    void SubmitRating(int starId);
    void RateWait();
    void CloseRatePanel();
    void ratus();

    engine::GameObject* rateUs = nullptr;
    engine::Sprite* shineStar = nullptr;
    std::vector<engine::Image*> star;
    int32_t starNo = 0;
};

class InAppReview : public engine::Component {
public:
    // The last created review object.
    static InAppReview* Instance();

    void awake() override;
    void onDestroy() override;
    void update() override;

    void ShowInGameRating();
    // Requests a review flow and, when one comes back, launches it. A review under way is not
    // started twice.
    void RequestAppReview();

private:
    enum class Stage { Idle, Requesting, Launching };
    Stage stage_ = Stage::Idle;
    std::shared_ptr<clients::review::ReviewManager> _reviewManager;
    clients::Future<clients::review::ReviewInfo> request_;
    clients::Future<clients::Void> launch_;
};
