#pragma once
// The fan level's script. Two mechanisms, each driven by the scene, neither waiting for the
// other: the blade removal (WingDrop, once per dirty blade: the blade falls; the third brings in
// the clean blades and sends the dirty hub away) and the cleaning chain (Cleaning, once per step:
// step k shows dirts[k] and tool[k]; after the last one the front frame is put back). It never
// ends the level: the scene does that once the frame is back. It does stop the session clock the
// moment the later of the two parts gets its last action (the third blade's tap, the last layer's
// touch), ahead of the fall, the fade and the frame.
//
// The scene starts with dirts[0] and tool[0] shown, the later entries, `wings` and `frame` hidden.
// A pointing hand (wingHand, one per blade) shows the blade to tap next: the first one still on.
#include <vector>

#include "engine/core/component.hpp"

namespace engine {
class AudioSource;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class FanManager : public engine::Component {
public:
    // Where a removed blade falls to: wholly below the picture (the blade reaches 2.3 units above
    // its pivot), so nothing of it is left lying where a banner can be.
    static constexpr float kDropY = -12;
    static constexpr float kDropSeconds = 0.5f;
    static constexpr float kWingsInSeconds = 0.3f;  // the clean blades to x = 0
    static constexpr float kFanOutX = 8;            // the dirty hub off to the right
    static constexpr float kFanOutSeconds = 0.2f;
    static constexpr int kSwapAfter = 2;  // blades already removed when the third goes

    engine::GameObject* fan = nullptr;    // the dirty blades' hub
    engine::GameObject* wings = nullptr;  // the clean blades
    engine::GameObject* frame = nullptr;  // the front frame
    engine::SpriteRenderer* wingSp = nullptr;
    engine::Sprite* cleanSp = nullptr;
    engine::AudioSource* wingAud = nullptr;    // every blade removed
    std::vector<engine::GameObject*> fanWing;  // the dirty blades
    // A pointing hand per blade, same order; the one of the next blade to tap is shown.
    std::vector<engine::GameObject*> wingHand;
    std::vector<engine::GameObject*> dirts;  // one dirt layer per step: its length is the step count
    std::vector<engine::GameObject*> tool;   // one tool per step, same order
    int stepNo = 0;
    int wingNo = 0;  // blades removed before the running one, counted up to 2

    void start() override;

    // Blade `wing` is taken off.
    void WingDrop(int wing);
    // The running cleaning step is done.
    void Cleaning();
    // Puts the front frame back.
    void WingFix();

    bool swapped() const { return swapped_; }

private:
    void SwapWings();
    void LastLayerTouched();
    // One of the two parts has had its last action; once both have, the player's part is over.
    void partDone();
    // Shows the hand of the first blade still on, hides the others (none once all are off).
    void pointAtNextBlade();

    // A blade falls once: a second tap while it is still falling would count it again and bring
    // the clean blades in with a dirty one still on.
    std::vector<bool> dropped_;
    bool swapped_ = false;
    bool bladesOff_ = false;   // the third blade has been tapped
    bool layersDone_ = false;  // the last layer has had its tool
};
