#pragma once
// The toilet level's script: it holds the level's objects, sounds and sprites, counts the work of
// each step and swaps the tools: cleaner liquid, small brush, shower, toilet gel, long brush, then
// the flush. There is no step variable: the step is whichever tool object is shown, so the scene
// starts with only `liquid` shown. Spots (UperClean) reach it through `instance`; the shower's end
// (ShowerCheck) and the flush (Flush) are invoked by the scene's wiring.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"

namespace engine {
class AudioSource;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

class ToiletCleaningManager : public engine::Component {
public:
    // The level script of the running scene, set when it starts.
    static inline engine::ProcessStatic<ToiletCleaningManager*> instance{"ToiletCleaningManager.instance", nullptr};

    SceneControl* sceneControl = nullptr;
    engine::GameObject* liquid = nullptr;
    engine::GameObject* brush = nullptr;
    engine::GameObject* shower = nullptr;
    engine::GameObject* harpic = nullptr;
    engine::GameObject* longBrush = nullptr;
    engine::GameObject* cleanerPar = nullptr;
    engine::GameObject* foam = nullptr;
    engine::GameObject* harpicLayer = nullptr;
    engine::GameObject* brushWash = nullptr;
    engine::GameObject* flush = nullptr;
    engine::GameObject* cleanerSp = nullptr;
    engine::GameObject* dirt = nullptr;
    engine::GameObject* brushPar = nullptr;
    engine::AudioSource* cleanerAud = nullptr;  // gel pouring, from the first gel contact until a spot is full
    engine::AudioSource* liquidAud = nullptr;   // once per liquid spot
    engine::AudioSource* brushAud = nullptr;    // scrubbing, both brushes
    engine::AudioSource* showerAud = nullptr;   // every water contact
    engine::SpriteRenderer* comode = nullptr;
    engine::Sprite* cleanComode = nullptr;
    engine::Sprite* brushSp = nullptr;
    engine::Sprite* flushOn = nullptr;
    engine::Sprite* flushOff = nullptr;
    engine::Sprite* cleanDrain = nullptr;
    engine::SpriteRenderer* uperDirt = nullptr;
    engine::SpriteRenderer* innerDirt = nullptr;
    engine::SpriteRenderer* flushBtn = nullptr;
    engine::SpriteRenderer* drain = nullptr;
    std::vector<engine::GameObject*> cleaner;  // the liquid marks
    // Liquid spots still to be done; the scene sets it to the number of liquid spots.
    int cleanerNo = 0;
    // Brush contacts still to be made (contacts, not spots). Neither counter is guarded: only the
    // step to 0 acts, so contacts past it take them below 0 and change nothing else.
    int brushNo = 0;

    void start() override;
    void onDestroy() override;

    void CleanerCheck();
    void BrushCheck();
    void ShowerCheck();
    void HarpicCheck();
    void Cleaning();
    // Does not check the step: the scene's flush button decides when it may run, and must let it
    // run once (a second call would schedule a second level completion).
    void Flush();

private:
    friend void registerToiletCleanTypes();

    // Each run once by a delayed call by name.
    void BrushWait();
    void BrushEnd();
    void FlushEnd();
    void CleanOff();

    // A step that is over never comes back: a second full gel spot or a second bowl spot would
    // bring the long brush (and its layer) back over a finished toilet.
    bool gelDone_ = false;
    bool scrubbing_ = false;
};
