/*
 * Presents one level's entry as locked or open and opens it on request. The integer stored under
 * sceneLock holds the state, with 1 meaning open: start reads it and swaps the ad button for the
 * star object, and both unlock methods write it, so a later start shows the entry open.
 * UnlockScene also loads the scene, so sceneLock serves as store key and scene name at once.
 */
#include "game/flow/scene_unlock.hpp"

#include <algorithm>

#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/menu_settings.hpp"
#include "game/flow/progress_keys.hpp"

namespace {

void setActive(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void SceneUnlock::start() {
    auto& store = world().store();
    if (store.getInt(sceneLock) == 1) {
        setActive(adBtn, false);
        if (sceneSp) sceneSp->sprite = unlockSp;
        setActive(star, true);
        SetStar();
    }
    if (lockCheck) {
        setActive(adBtn, false);
        setActive(star, true);
        SetStar();
    }
    // A negative build index means the build does not contain the scene, and only then does the
    // marker show.
    if (comingSoon) comingSoon->setActive(world().scenes().buildIndexOf(sceneLock) < 0);
}

void SceneUnlock::SetStar() {
    const int grade = world().store().getInt(ProgressKeys::starKey(sceneLock));
    if (grade <= 0) return;
    // Grade v lights v + 1 images; a grade past the row lights all of them.
    const size_t lit = std::min(starSp.size(), static_cast<size_t>(grade) + 1);
    // With five images, grade 2 lights three and grade 7 lights all five.
    for (size_t i = 0; i < lit; ++i)
        if (starSp[i]) starSp[i]->sprite = goldStar;
}

void SceneUnlock::FirstUnlock() {
    world().store().setInt(sceneLock, 1);
    setActive(adBtn, false);
    if (sceneSp) sceneSp->sprite = unlockSp;
    setActive(star, true);
}

void SceneUnlock::UnlockScene() {
    // Unlocking a level this build cannot open would count a session ("LvlNo") for nothing.
    if (!MainMenu::LevelAvailable(world(), sceneLock)) return;
    auto& store = world().store();
    store.setInt(sceneLock, 1);
    setActive(adBtn, false);
    store.setInt(ProgressKeys::LvlNo, store.getInt(ProgressKeys::LvlNo) + 1);
    if (container) {
        // Stored before the scene change because Scroll::ScrollAnim reads the same key to move its
        // container back to this height.
        yAxis = container->anchoredPosition.y;
        store.setFloat(MenuKeys::Rect, yAxis);
    }
    if (sceneSp) sceneSp->sprite = unlockSp;
    world().scenes().loadSceneAsync(sceneLock);
}
