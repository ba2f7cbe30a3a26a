/*
 * Registers the menu flow's components with the engine's type registry, tying each class and its
 * listed members to a text name. Each add call opens one type, and the chained field and method
 * calls attach members to it. The function hands over member pointers and calls none of the
 * methods itself. The text names repeat the C++ spelling, and some numeric fields also carry a
 * lower and an upper bound. A lookup by name can find these types only once this has run.
 */
#include "game/flow/menu_types.hpp"

#include "engine/core/reflection.hpp"
#include "game/flow/boot_loader.hpp"
#include "game/flow/drag_scroll.hpp"
#include "game/flow/dummy_splash_loading.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/main_scroll.hpp"
#include "game/flow/map_layout.hpp"
#include "game/flow/menu_settings.hpp"
#include "game/flow/rate_us.hpp"
#include "game/flow/scene_unlock.hpp"
#include "game/flow/scroll.hpp"
#include "game/flow/start_call.hpp"
#include "game/flow/ui_object_reorderer.hpp"

void registerMenuTypes() {
    // Held by reference, so the entries land in the shared registry and not in a local copy.
    auto& r = engine::TypeRegistry::instance();
    // The sceneName list matters beyond the menu: ResetProgress::levelNames reads it to decide
    // which level and star keys a reset deletes.
    r.add<MainMenu>("MainMenu")
        .field("soundbtn", &MainMenu::soundbtn)
        .field("vibrationBtn", &MainMenu::vibrationBtn)
        .field("AudActive", &MainMenu::AudActive)
        .field("AudDeactive", &MainMenu::AudDeactive)
        .field("VibActive", &MainMenu::VibActive)
        .field("VibDeactive", &MainMenu::VibDeactive)
        .field("settingPanel", &MainMenu::settingPanel)
        .field("sceneName", &MainMenu::sceneName)
        .method("ApplySettings", &MainMenu::ApplySettings)
        .method("Sound", &MainMenu::Sound)
        .method("VibrationClick", &MainMenu::VibrationClick)
        .method("PlayBtn", &MainMenu::PlayBtn)
        .method("Selection", &MainMenu::Selection)
        .method("BackBtn", &MainMenu::BackBtn)
        .method("SettingOn", &MainMenu::SettingOn)
        .method("SettingOff", &MainMenu::SettingOff)
        .method("ratus", &MainMenu::ratus)
        .method("privacypolicy", &MainMenu::privacypolicy)
        .method("UnlockCheck", &MainMenu::UnlockCheck)
        .method("sceeme", &MainMenu::sceeme)
        .method("Grid", &MainMenu::Grid);
    // Only the three button steps are exposed. The key gathering and deletion behind Confirm stay
    // plain C++ calls, so they can't be reached by name through this entry.
    r.add<ResetProgress>("ResetProgress")
        .field("confirmPanel", &ResetProgress::confirmPanel)
        .method("Ask", &ResetProgress::Ask)
        .method("Cancel", &ResetProgress::Cancel)
        .method("Confirm", &ResetProgress::Confirm);
    r.add<SceneUnlock>("SceneUnlock")
        .field("sceneLock", &SceneUnlock::sceneLock)
        .field("sceneSp", &SceneUnlock::sceneSp)
        .field("unlockSp", &SceneUnlock::unlockSp)
        .field("goldStar", &SceneUnlock::goldStar)
        .field("adBtn", &SceneUnlock::adBtn)
        .field("star", &SceneUnlock::star)
        .field("starSp", &SceneUnlock::starSp)
        .field("lockCheck", &SceneUnlock::lockCheck)
        .field("container", &SceneUnlock::container)
        .field("yAxis", &SceneUnlock::yAxis)
        .field("comingSoon", &SceneUnlock::comingSoon)
        .method("SetStar", &SceneUnlock::SetStar)
        .method("FirstUnlock", &SceneUnlock::FirstUnlock)
        .method("UnlockScene", &SceneUnlock::UnlockScene);
    // Of these fields only newOrder is bounded, from 0 to 1000; the others are registered without
    // limits.
    r.add<UIObjectReorderer>("UIObjectReorderer")
        .field("uiObjects", &UIObjectReorderer::uiObjects)
        .field("newOrder", &UIObjectReorderer::newOrder, {0, 1000})
        .field("newLvl", &UIObjectReorderer::newLvl)
        .field("lvlNo", &UIObjectReorderer::lvlNo)
        .method("ReorderUIObjects", &UIObjectReorderer::ReorderUIObjects)
        .method("LevelNumbering", &UIObjectReorderer::LevelNumbering)
        .method("UnLockChild", &UIObjectReorderer::UnLockChild);
    // SetTheScroll returns at once while container is unset, so the field must be filled for the
    // method to have an effect.
    r.add<MainScroll>("MainScroll")
        .field("container", &MainScroll::container)
        .method("SetTheScroll", &MainScroll::SetTheScroll);
    r.add<Scroll>("Scroll").field("container", &Scroll::container).method("ScrollAnim", &Scroll::ScrollAnim);
    // Registers data only: no method of this type can be reached by name through this entry. The
    // same holds for StartCall and BootLoader below.
    r.add<DragScroll>("DragScroll")
        .field("content", &DragScroll::content)
        .field("dragThreshold", &DragScroll::dragThreshold, {0, 10000});
    // Columns and cell size start at 1, since a grid with no columns or with cells of no size
    // can't be laid out, while both paddings may be 0.
    r.add<MapLayout>("MapLayout")
        .field("columns", &MapLayout::columns, {1, 100})
        .field("cellSize", &MapLayout::cellSize, {1, 10000})
        .field("paddingTop", &MapLayout::paddingTop, {0, 10000})
        .field("paddingBottom", &MapLayout::paddingBottom, {0, 10000})
        .field("snake", &MapLayout::snake)
        .method("Layout", &MapLayout::Layout);
    r.add<StartCall>("StartCall").field("onStart", &StartCall::onStart);
    // The lower bound of 0 rules out negative indices.
    r.add<BootLoader>("BootLoader").field("buildIndex", &BootLoader::buildIndex, {0, 1000});
    // Progress is bounded as a fraction, 0 to 1, whereas loadingDuration may go up to 3600.
    r.add<DummySplashLoading>("DummySplashLoading")
        .field("fillImage", &DummySplashLoading::fillImage)
        .field("loadingDuration", &DummySplashLoading::loadingDuration, {0, 3600})
        .field("progress", &DummySplashLoading::progress, {0, 1})
        .method("LoadSplash", &DummySplashLoading::LoadSplash);
    // SubmitRating hands the text "RateWait" to invoke, so renaming that method means changing the
    // text there and here together. SubmitRating also writes starNo directly, without consulting
    // the 0 to 5 bounds given here.
    r.add<RateUsP>("RateUsP")
        .field("rateUs", &RateUsP::rateUs)
        .field("shineStar", &RateUsP::shineStar)
        .field("star", &RateUsP::star)
        .field("starNo", &RateUsP::starNo, {0, 5})
        .method("SubmitRating", &RateUsP::SubmitRating)
        .method("RateWait", &RateUsP::RateWait)
        .method("CloseRatePanel", &RateUsP::CloseRatePanel)
        .method("ratus", &RateUsP::ratus);
    // Both names lead to the same request, because ShowInGameRating just forwards to
    // RequestAppReview.
    r.add<InAppReview>("InAppReview")
        .method("ShowInGameRating", &InAppReview::ShowInGameRating)
        .method("RequestAppReview", &InAppReview::RequestAppReview);
}
