#include "clients/sandbox/sandbox_ad_overlay.hpp"

#include <cmath>
#include <cstdio>

#include "clients/sandbox/sandbox.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/input/ui.hpp"

namespace clients::sandbox {

namespace {

// Canvas units per density-independent pixel: a 1080-unit wide canvas is a 360 dp wide phone.
constexpr float kDp = 3.0f;

engine::GameObject* element(engine::World& w, const char* name, engine::Transform* parent, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax, engine::Vec2 pivot, engine::Vec2 position, engine::Vec2 size) {
    engine::GameObject* o = w.createObject(name, parent);
    auto* rt = o->addComponent<engine::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

engine::Text* text(engine::GameObject* o, float size, engine::Color color) {
    auto* t = o->addComponent<engine::Text>();
    t->fontSize = size;
    t->color = color;
    return t;
}

engine::Image* image(engine::GameObject* o, engine::Color color, bool raycast) {
    auto* i = o->addComponent<engine::Image>();
    i->color = color;
    i->raycastTarget = raycast;
    return i;
}

struct Anchor {
    engine::Vec2 at, pivot;
};
Anchor anchorOf(const std::string& position) {
    if (position == "Top") return {{0.5f, 1}, {0.5f, 1}};
    if (position == "TopLeft") return {{0, 1}, {0, 1}};
    if (position == "TopRight") return {{1, 1}, {1, 1}};
    if (position == "BottomLeft") return {{0, 0}, {0, 0}};
    if (position == "BottomRight") return {{1, 0}, {1, 0}};
    if (position == "Center") return {{0.5f, 0.5f}, {0.5f, 0.5f}};
    return {{0.5f, 0}, {0.5f, 0}};
}

const engine::Color kWhite{1, 1, 1, 1}, kInk{0.12f, 0.13f, 0.16f, 1}, kMuted{0.45f, 0.47f, 0.52f, 1},
    kAccent{0.10f, 0.45f, 0.91f, 1}, kGreen{0.13f, 0.62f, 0.33f, 1};

}  // namespace

SandboxAdOverlay* SandboxAdOverlay::Ensure(engine::World& world, std::weak_ptr<SandboxHub> hub) {
    for (auto* o : world.objects())
        if (o && o->name() == "SandboxAds")
            if (auto* overlay = o->getComponent<SandboxAdOverlay>()) {
                // A hub bound later on the same world takes the overlay over from the one before.
                overlay->hub_ = std::move(hub);
                return overlay;
            }
    engine::GameObject* root = world.createObject("SandboxAds");
    root->dontDestroyOnLoad();
    root->setRunsWhileGameSuspended(true);  // the ad on screen is what the player meets then
    auto* canvas = root->addComponent<engine::Canvas>();
    canvas->sortingOrder = 32000;  // above every game canvas, as the ad's own window would be
    auto* overlay = root->addComponent<SandboxAdOverlay>();
    overlay->hub_ = std::move(hub);
    overlay->build();
    overlay->sync();
    return overlay;
}

void SandboxAdOverlay::build() {
    if (built_) return;
    built_ = true;
    engine::World& w = world();
    engine::Transform* root = &gameObject().transform();
    fullScreen_ = element(w, "FullScreenAd", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The backdrop takes every touch while the ad is up.
    image(fullScreen_, {0.04f, 0.05f, 0.08f, 0.96f}, true);
    engine::GameObject* card =
        element(w, "Card", &fullScreen_->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {940, 1500});
    card_ = image(card, kWhite, true);
    auto* badge = element(w, "TestAd", &card->transform(), {0, 1}, {0, 1}, {0, 1}, {40, -40}, {300, 90});
    image(badge, {0.98f, 0.80f, 0.18f, 1}, false);
    text(badge, 50, kInk)->text = "Test Ad";
    network_ = text(element(w, "Network", &card->transform(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -240}, {860, 120}),
                    76, kInk);
    format_ = text(element(w, "Format", &card->transform(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -370}, {860, 90}), 52,
                   kMuted);
    countdown_ =
        text(element(w, "Countdown", &card->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {860, 260}),
             104, kAccent);
    reward_ =
        text(element(w, "Reward", &card->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -160}, {860, 110}),
             64, kGreen);
    // A click-through, as the vendors' test creatives have.
    auto* learn = element(w, "LearnMore", &card->transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 80}, {620, 150});
    image(learn, kAccent, true);
    text(learn, 56, kWhite)->text = "Learn more";
    auto* learnButton = learn->addComponent<engine::Button>();
    std::weak_ptr<SandboxHub> weak = hub_;
    learnButton->onClick.addListener([weak] {
        if (auto h = weak.lock()) h->adScreen().click();
    });
    auto* close = element(w, "Close", &fullScreen_->transform(), {1, 1}, {1, 1}, {1, 1}, {-30, -30}, {170, 170});
    close->setId("SandboxAds/close");  // scripts and window tests find the close button by it
    image(close, {1, 1, 1, 0.92f}, true);
    closeLabel_ = text(close, 70, kInk);
    close_ = close->addComponent<engine::Button>();
    close_->onClick.addListener([weak] {
        if (auto h = weak.lock()) h->adScreen().close();
    });
}

SandboxAdOverlay::Strip& SandboxAdOverlay::strip(const std::string& key) {
    auto it = strips_.find(key);
    if (it != strips_.end()) return it->second;
    engine::World& w = world();
    Strip s;
    s.root = element(w, "AdStrip", &gameObject().transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {960, 150});
    image(s.root, {0.97f, 0.97f, 0.98f, 1}, true);
    s.label = text(s.root, 40, kInk);
    std::weak_ptr<SandboxHub> weak = hub_;
    s.root->addComponent<engine::Button>()->onClick.addListener([weak, key] {
        if (auto h = weak.lock()) h->adScreen().clickBanner(key);
    });
    s.collapse = element(w, "Collapse", &s.root->transform(), {1, 1}, {1, 1}, {1, 0}, {-10, 0}, {140, 90});
    s.collapse->setId("SandboxAds/collapse");  // shown on the one expanded banner
    image(s.collapse, {0.2f, 0.2f, 0.24f, 1}, true);
    text(s.collapse, 48, kWhite)->text = "v";
    s.collapse->addComponent<engine::Button>()->onClick.addListener([weak, key] {
        if (auto h = weak.lock()) h->adScreen().collapseBanner(key);
    });
    return strips_.emplace(key, s).first->second;
}

void SandboxAdOverlay::update() { sync(); }

void SandboxAdOverlay::sync() {
    auto hub = hub_.lock();
    if (!hub) return;
    SandboxAdScreen& screen = hub->adScreen();
    const double now = world().time().unscaledTime;

    const auto up = screen.fullScreen();
    fullScreen_->setActive(up.has_value());
    if (up) {
        const bool rewarded = up->format == "Rewarded";
        network_->text = up->vendor == up->servedBy ? up->vendor : up->vendor + " - " + up->servedBy;
        format_->text = up->format == "AppOpen" ? "App Open Ad" : up->format + " Ad";
        const int left = static_cast<int>(std::ceil(up->remaining(now) - 1e-6));
        char buf[64];
        if (left > 0)
            std::snprintf(buf, sizeof buf, rewarded ? "Reward in %d" : "%d", left);
        else
            std::snprintf(buf, sizeof buf, "%s", rewarded ? "" : "");
        countdown_->text = buf;
        reward_->text = rewarded && up->rewardEarned ? "Reward earned!" : "";
        // A rewarded ad may be left early (no reward); the others once their countdown is over.
        close_->interactable = rewarded || left <= 0;
        closeLabel_->text = close_->interactable ? "X" : std::to_string(left);
    }

    std::map<std::string, bool> seen;
    for (const auto& b : screen.banners()) {
        Strip& s = strip(b.key);
        seen[b.key] = true;
        const bool shown = b.visible && b.loaded && !up;
        s.root->setActive(shown);
        if (!shown) continue;
        auto* rt = s.root->getComponent<engine::RectTransform>();
        if (b.kind == "MRec") {
            rt->anchorMin = rt->anchorMax = {0, 1};
            rt->pivot = {0, 1};
            rt->anchoredPosition = {b.x * kDp, -b.y * kDp};
            rt->sizeDelta = {300 * kDp, 250 * kDp};
        } else {
            const Anchor a = anchorOf(b.position);
            rt->anchorMin = rt->anchorMax = a.at;
            rt->pivot = a.pivot;
            rt->anchoredPosition = {0, 0};
            const float width = b.width < 0 ? engine::Canvas::kReferenceWidth : b.width * kDp;
            rt->sizeDelta = {width, (b.expanded ? 250.0f : static_cast<float>(b.height)) * kDp};
        }
        const char* what = b.kind == "MRec"                ? "MREC 300x250"
                           : b.kind == "CollapsibleBanner" ? "collapsible banner"
                                                           : "banner";
        s.label->text = "Test Ad  |  " + b.servedBy + " " + what;
        s.collapse->setActive(b.expanded);
    }
    for (auto& [key, s] : strips_)
        if (!seen.count(key)) s.root->setActive(false);
}

}  // namespace clients::sandbox
