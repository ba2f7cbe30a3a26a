// The main menu's settings card: its labels lie clear of the buttons' icons, and its "Reset
// progress" asks first, then clears the game's progress (the map looks as on a first install)
// and keeps the settings and the runtime's privacy and consent records.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/menu_settings.hpp"
#include "game/flow/scene_unlock.hpp"
#include "menu_driver.hpp"

using nlohmann::json;

namespace {

// ---- the card's layout ----------------------------------------------------------------------------

// Button pictures that leave room for a label, and how much of their left end the icon takes.
const std::map<std::string, float> kLabelRoom = {{"ui_btn_yes", 120}, {"ui_btn_no", 120}};

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string spriteName(engine::World& w, const engine::Sprite* s) {
    for (const auto& [name, room] : kLabelRoom)
        if (w.assets().sprite(name) == s) return name;
    return s ? "an icon button" : "";
}

struct Shown {
    std::string id;
    engine::Rect rect;
};

// Every label and button picture shown under `root`, and each label's button (null when none).
void collect(engine::GameObject& o, engine::GameObject* button, std::vector<Shown>& labels,
             std::vector<std::pair<Shown, engine::GameObject*>>& owned, std::vector<Shown>& buttons) {
    if (!o.activeSelf()) return;
    auto* rt = o.getComponent<engine::RectTransform>();
    if (rt && o.getComponent<engine::Button>() && o.getComponent<engine::Image>()) {
        buttons.push_back({o.id(), rt->canvasRect()});
        button = &o;
    }
    if (rt && o.getComponent<engine::Text>()) {
        const Shown label{o.id(), rt->canvasRect()};
        labels.push_back(label);
        owned.emplace_back(label, button);
    }
    for (engine::GameObject* c : o.transform().children()) collect(*c, button, labels, owned, buttons);
}

// No label lies over another label, over another button, or over its own button's icon.
void expectLabelsClearOfIcons(engine::World& w, const std::string& rootId) {
    engine::GameObject* root = w.findById(rootId);
    ASSERT_NE(root, nullptr) << rootId;
    std::vector<Shown> labels, buttons;
    std::vector<std::pair<Shown, engine::GameObject*>> owned;
    collect(*root, nullptr, labels, owned, buttons);
    ASSERT_FALSE(labels.empty());
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(overlap(labels[i].rect, labels[j].rect)) << labels[i].id << " over " << labels[j].id;
    for (const auto& [label, own] : owned) {
        for (const Shown& b : buttons) {
            if (own && b.id == own->id()) continue;
            EXPECT_FALSE(overlap(label.rect, b.rect)) << label.id << " over the button " << b.id;
        }
        // A caption beside its button is clear of it; a label on it needs the room its picture leaves.
        if (!own || !overlap(label.rect, own->getComponent<engine::RectTransform>()->canvasRect())) continue;
        const std::string picture = spriteName(w, own->getComponent<engine::Image>()->sprite);
        const auto room = kLabelRoom.find(picture);
        ASSERT_NE(room, kLabelRoom.end())
            << label.id << " is drawn over " << own->id() << ", " << picture << " with no room for a label";
        const engine::Rect b = own->getComponent<engine::RectTransform>()->canvasRect();
        EXPECT_GE(label.rect.x, b.x + room->second) << label.id << " over the icon of " << own->id();
    }
}

class SettingsCard : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::registerAll();
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }
    void open(json store = json::object()) {
        d = std::make_unique<menu_test::Driver>(menu_test::options("MainMenu", {}, std::move(store)));
        d->frames(1);
    }
    std::unique_ptr<menu_test::Driver> d;
};

TEST_F(SettingsCard, ItsLabelsLieClearOfEveryButtonsIconOnTheCardAndOnTheQuestion) {
    open();
    d->tap("settingsButton");
    // The privacy options show where the consent rules ask for them: lay the card out with them.
    d->obj("privacyOptions").setActive(true);
    d->frames(1);
    expectLabelsClearOfIcons(d->world(), "settingCard");
    d->tap("resetProgress");
    ASSERT_TRUE(d->obj("resetConfirm").activeInHierarchy());
    expectLabelsClearOfIcons(d->world(), "resetCard");
}

// ---- reset progress -------------------------------------------------------------------------------

// What the map shows of each level: locked badge, star row, picture and lit stars.
using LevelLook = std::tuple<bool, bool, std::string, int>;
using MapLook = std::map<std::string, LevelLook>;

MapLook mapLook(engine::World& w) {
    MapLook out;
    for (engine::GameObject* o : w.objects()) {
        if (!o || o->isDestroyed()) continue;
        const auto* u = o->getComponent<SceneUnlock>();
        if (!u) continue;
        int lit = 0;
        for (const engine::Image* s : u->starSp)
            if (s && s->sprite == u->goldStar) ++lit;
        out[u->sceneLock] = {u->adBtn && u->adBtn->activeSelf(), u->star && u->star->activeSelf(),
                             u->sceneSp && u->sceneSp->sprite ? u->sceneSp->sprite->name : "", lit};
    }
    return out;
}

// Every key of a namespace with what it reads as an int, a float and a text.
using Dump = std::map<std::string, std::tuple<int, float, std::string>>;
Dump dump(const engine::KeyValueStore& s) {
    Dump out;
    for (const std::string& k : s.keys()) out[k] = {s.getInt(k), s.getFloat(k), s.getString(k)};
    return out;
}
Dump only(const Dump& all, const std::set<std::string>& keys) {
    Dump out;
    for (const auto& [k, v] : all)
        if (keys.count(k)) out[k] = v;
    return out;
}

const std::vector<std::string> kLevels = {"ToiletClean", "PoolClean", "WindowClean", "Sushi", "MakeOver"};

std::set<std::string> progressKeys() {
    const auto v = ResetProgress::ProgressKeysOf(kLevels);
    return {v.begin(), v.end()};
}

// A player some way in: levels played, stars earned, the map scrolled, sound switched off, the
// game rated, the privacy policy accepted and consent given.
json playedStore() {
    return {{"ToiletClean", 2},
            {"ToiletCleanstar", 2},
            {"PoolClean", 2},
            {"PoolCleanstar", 1},
            {"WindowClean", 1},
            {"Sushi", 1},
            {"Sushistar", 0},
            {"LvlNo", 6},
            {"Level", 7},
            {"LevelNo", 2},
            {"firstAd", 1},
            {"NextLvl", 2},
            {"Rect", 240.0},
            {"Sound", 0},
            {"CanSHow", 1},
            {"Rating", 4},
            {"QMPrefs_PrivacyPolicy", 1},
            {"QMPrefs_HasUserConsent", 1},
            {"QMPrefs_PersonalizedAds", 1},
            {"UseLogs", 0}};
}

// The records outside the game's progress.
const std::set<std::string> kKept = {"Sound",
                                     "Vib",
                                     "CanSHow",
                                     "Rating",
                                     "QMPrefs_PrivacyPolicy",
                                     "QMPrefs_HasUserConsent",
                                     "QMPrefs_PersonalizedAds",
                                     "QMPrefs_SessionCount",
                                     "UseLogs"};

void seedConsent(engine::World& w) {
    w.sharedPreferences().setString("IABTCF_PurposeConsents", "11111111111");
    w.sharedPreferences().setInt("IABTCF_gdprApplies", 1);
}

TEST_F(SettingsCard, ResetAfterYesShowsAFirstInstallsMapAndKeepsSettingsAndPrivacyRecords) {
    // A first install's map and progress keys.
    open();
    d->tap("playButton");
    ASSERT_TRUE(d->reach("Selection"));
    d->frames(1);
    const MapLook fresh = mapLook(d->world());
    const Dump freshProgress = only(dump(d->world().store()), progressKeys());
    ASSERT_FALSE(fresh.empty());

    open(playedStore());
    seedConsent(d->world());
    d->tap("playButton");
    ASSERT_TRUE(d->reach("Selection"));
    d->frames(1);
    ASSERT_NE(mapLook(d->world()), fresh) << "the played store should show on the map";
    d->tap("backButton");
    ASSERT_TRUE(d->reach("MainMenu"));
    const Dump keptBefore = only(dump(d->world().store()), kKept);
    const Dump sharedBefore = dump(d->world().sharedPreferences());

    d->tap("settingsButton");
    d->tap("resetProgress");
    ASSERT_TRUE(d->obj("resetConfirm").activeInHierarchy());
    d->mark();
    d->tap("resetYes");
    EXPECT_FALSE(d->world().findById("resetConfirm")->activeSelf());
    ASSERT_TRUE(d->reach("MainMenu"));
    bool reloaded = false;
    for (const auto& e : d->sinceMark())
        if (e.kind == "scene" && e.details.dump().find("MainMenu") != std::string::npos) reloaded = true;
    EXPECT_TRUE(reloaded) << "Yes returns to a fresh main menu";
    EXPECT_FALSE(d->obj("settingPanel").activeSelf());

    EXPECT_EQ(only(dump(d->world().store()), kKept), keptBefore);
    EXPECT_EQ(dump(d->world().sharedPreferences()), sharedBefore);
    EXPECT_EQ(d->world().store().getInt("Sound"), 0);

    d->tap("playButton");
    ASSERT_TRUE(d->reach("Selection"));
    d->frames(1);
    EXPECT_EQ(mapLook(d->world()), fresh);
    EXPECT_EQ(only(dump(d->world().store()), progressKeys()), freshProgress);
}

TEST_F(SettingsCard, NoTheBackKeyAndClosingTheCardChangeNothing) {
    open(playedStore());
    seedConsent(d->world());
    d->tap("settingsButton");
    d->frames(1);
    const Dump before = dump(d->world().store());
    const Dump sharedBefore = dump(d->world().sharedPreferences());

    d->mark();
    d->tap("resetProgress");
    ASSERT_TRUE(d->obj("resetConfirm").activeInHierarchy());
    // The card's MREC would make room for Yes and No only and lie over the question.
    EXPECT_EQ(menu_test::adRequests(d->sinceMark()), (std::vector<std::string>{"MRec destroy"}));
    d->mark();
    d->tap("resetNo");
    EXPECT_EQ(menu_test::adRequests(d->sinceMark()), (std::vector<std::string>{"MRec show"}));
    EXPECT_FALSE(d->obj("resetConfirm").activeSelf());
    EXPECT_TRUE(d->obj("settingCard").activeInHierarchy());
    EXPECT_EQ(dump(d->world().store()), before);
    EXPECT_EQ(dump(d->world().sharedPreferences()), sharedBefore);

    // Asked again, then the back key: the card closes with its question, and opens without it.
    d->tap("resetProgress");
    ASSERT_TRUE(d->runner().run(menu_test::script(json::array({{{"do", "key"}, {"key", "back"}}}))).ok);
    d->frames(1);
    EXPECT_FALSE(d->obj("settingPanel").activeSelf());
    d->tap("settingsButton");
    EXPECT_TRUE(d->obj("settingCard").activeInHierarchy());
    EXPECT_FALSE(d->obj("resetConfirm").activeSelf());
    EXPECT_EQ(dump(d->world().store()), before);
    for (const auto& e : d->sinceMark()) EXPECT_NE(e.kind, "scene") << e.details.dump();
}

TEST(ResetProgressKeys, ClearsCountersPlaceAndEachLevelsKeysAndNothingElse) {
    engine::setLogToStderr(false);
    engine::World w{engine::WorldOptions{.temporaryStore = true}};
    engine::setLogToStderr(true);
    auto& s = w.store();
    const json played = playedStore();
    ASSERT_TRUE(played.is_object()) << played.dump();
    for (const auto& [k, v] : played.items()) {
        if (v.is_number_integer())
            s.setInt(k, v.get<int>());
        else
            s.setFloat(k, v.get<float>());
    }
    s.setInt("Letter", 1);  // a level outside the list given
    const int cleared = ResetProgress::ClearProgress(s, {"ToiletClean", "PoolClean", "WindowClean", "Sushi"});
    EXPECT_EQ(cleared, 13);  // 7 level keys and 6 counters; "Scrol" was never written
    EXPECT_EQ(s.keys(),
              (std::vector<std::string>{"CanSHow", "Letter", "QMPrefs_HasUserConsent", "QMPrefs_PersonalizedAds",
                                        "QMPrefs_PrivacyPolicy", "Rating", "Sound", "UseLogs"}));
    EXPECT_EQ(ResetProgress::ClearProgress(s, {"ToiletClean"}), 0);
}

}  // namespace
