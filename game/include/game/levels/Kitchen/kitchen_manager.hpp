#pragma once
// The kitchen level's washing phase: four dishes, one after the other, each washed with the
// dish-washing liquid, the sponge and the shower. Spots (Washing) reach it through `instance`
// once their fade completes; the scene invokes WashComplete when a dish has been rinsed. After
// the fourth dish the washing phase gives way to the sorting board, which ends the level itself.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class Image;
class Sprite;
}  // namespace engine

class KitchenManager : public engine::Component {
public:
    static constexpr int kDishes = 4;
    static constexpr int kLiquidPerDish = 3;   // liquid fades needed on every dish after the first
    static constexpr int kSpongePerDish = 10;  // sponge fades needed on every dish after the first
    static constexpr float kReturnSeconds = 0.1f;

    static inline engine::ProcessStatic<KitchenManager*> instance{"KitchenManager.instance", nullptr};

    engine::GameObject* washing = nullptr;
    engine::GameObject* sorting = nullptr;
    std::vector<engine::GameObject*> washObj;  // the dishes, in washing order
    std::vector<engine::GameObject*> soapObj;  // each dish's foam, same order
    engine::GameObject* cleaner = nullptr;
    engine::GameObject* spoange = nullptr;
    engine::GameObject* shower = nullptr;
    engine::AudioSource* cleanerAud = nullptr;
    engine::AudioSource* spoangeAud = nullptr;
    engine::AudioSource* showerAud = nullptr;
    engine::Vec2 waherPos{}, spongePos{}, showerPos{};  // the tools' rest positions
    engine::Image* panel = nullptr;                     // the hint picture
    engine::Sprite* hint = nullptr;                     // the sorting phase's hint picture
    // Fades still needed on the current dish; the scene's values hold for the first dish only.
    // Only the step to 0 acts: fades that complete after it take them below 0 and change nothing.
    int liqNo = kLiquidPerDish;
    int brushNo = kSpongePerDish;
    int washNo = 0;  // the current dish

    void start() override;
    void onDestroy() override;

    void LiquidComplete();
    void BrushComplete();
    // Expected once per dish after the shower is shown. A call once all four dishes are done
    // would index past the last dish, so it is refused.
    void WashComplete();

private:
    void putAway(engine::GameObject* tool, engine::Vec2 rest);
};
