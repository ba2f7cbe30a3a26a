/*
 * Draws the state of a hub's ad screen as UI objects and turns taps on them into calls on an ad
 * screen. Ensure finds or creates the overlay on a world, build makes the full-screen panel once,
 * and strip makes a banner's objects the first time its key is seen. Each update runs sync, which
 * copies the ad screen's state onto those objects. Button handlers touch no UI objects themselves,
 * so what a tap changes appears at a following sync. The hub is held weakly, and sync leaves the
 * objects as they are once it is gone.
 */
#include "clients/sandbox/sandbox_ad_overlay.hpp"

#include <cmath>
#include <cstdio>

#include "clients/ad_layout.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/object.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

namespace clients::sandbox {

namespace {

namespace layout = clients::ad_layout;

// Puts `o` on `r` (canvas units, bottom-left corner and size), which may reach into the bars.
void place(engine::GameObject* o, const layout::AdRect& r) {
    // With both anchors and the pivot at the parent's bottom-left corner, the position and size
    // below are exactly the rectangle's own numbers, whatever the parent's size.
    auto* rt = o->getComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
}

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

// `raycast` decides whether the image takes taps: true for backdrops and buttons, false for
// decoration such as the badge.
engine::Image* image(engine::GameObject* o, engine::Color color, bool raycast) {
    auto* i = o->addComponent<engine::Image>();
    i->color = color;
    i->raycastTarget = raycast;
    return i;
}

const engine::Color kWhite{1, 1, 1, 1}, kInk{0.12f, 0.13f, 0.16f, 1}, kMuted{0.45f, 0.47f, 0.52f, 1},
    kAccent{0.10f, 0.45f, 0.91f, 1}, kGreen{0.13f, 0.62f, 0.33f, 1};

}  // namespace

// Looks the overlay up by object name and component, so repeated calls on one world reuse the same
// objects instead of stacking a second set.
SandboxAdOverlay* SandboxAdOverlay::Ensure(engine::World& world, std::weak_ptr<SandboxHub> hub) {
    for (auto* o : world.objects())
        if (o && o->name() == "SandboxAds")
            if (auto* overlay = o->getComponent<SandboxAdOverlay>()) {
                // A hub bound later on the same world takes the overlay over from the one before.
                overlay->hub_ = std::move(hub);
                return overlay;
            }
    // Full-screen ads cover the game and the banners, as the ad's own window would; what the
    // runtime asks the player to answer stays above them (engine/input/canvas_order.hpp).
    engine::GameObject* root = world.createObject("SandboxAds");
    root->dontDestroyOnLoad();
    root->setRunsWhileGameSuspended(true);  // the ad on screen is what the player meets then
    root->addComponent<engine::Canvas>()->sortingOrder = engine::canvas_order::kFullScreenAds;
    auto* overlay = root->addComponent<SandboxAdOverlay>();
    overlay->hub_ = std::move(hub);
    overlay->build();
    // Brings the new objects in line with the ad screen at once rather than at the first update.
    overlay->sync();
    return overlay;
}

void SandboxAdOverlay::build() {
    // A second pass would create every object again and orphan the first set.
    if (built_) return;
    built_ = true;
    engine::World& w = world();
    engine::Transform* root = &gameObject().transform();
    // Banner strips and the MREC on a canvas of their own, below the runtime's prompts.
    banners_ = w.createObject("SandboxBanners");
    // This is a root object of its own, not a child of the overlay, so it needs the same two
    // settings as the overlay's root.
    banners_->dontDestroyOnLoad();
    banners_->setRunsWhileGameSuspended(true);
    banners_->addComponent<engine::Canvas>()->sortingOrder = engine::canvas_order::kBanners;
    // The zero size is a placeholder; sync stretches the panel over the whole screen whenever an
    // ad is up.
    fullScreen_ = element(w, "FullScreenAd", root, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0});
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

// Returns the objects for banner `key`, making them on first use. They are never destroyed here:
// sync hides the strip of a removed banner, and a banner that comes back under the same key gets
// it again.
SandboxAdOverlay::Strip& SandboxAdOverlay::strip(const std::string& key) {
    auto it = strips_.find(key);
    if (it != strips_.end()) return it->second;
    engine::World& w = world();
    Strip s;
    // A placeholder rectangle, replaced by sync each time it shows the strip.
    s.root = element(w, "AdStrip", &banners_->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {960, 150});
    image(s.root, {0.97f, 0.97f, 0.98f, 1}, true);
    s.label = text(s.root, 40, kInk);
    std::weak_ptr<SandboxHub> weak = hub_;
    s.root->addComponent<engine::Button>()->onClick.addListener([weak, key] {
        if (auto h = weak.lock()) h->adScreen().clickBanner(key);
    });
    // The button's bottom-right corner is pinned to the strip's top-right corner, 10 units in, so
    // it sits on top of the strip and does not cover the label.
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
    // The whole screen, bars included: ads are drawn where the device would draw them.
    const engine::Vec2 pixels = world().camera().screenSize();
    const layout::AdRect onScreen = layout::screenBounds(pixels.x, pixels.y);

    // One snapshot serves the whole pass, so the panel and the hiding of banners below agree even
    // if the ad closes meanwhile.
    const auto up = screen.fullScreen();
    fullScreen_->setActive(up.has_value());
    if (up) {
        place(fullScreen_, onScreen);
        const bool rewarded = up->format == "Rewarded";
        // The serving network is named only when it differs from the vendor: "AdMob" alone, or
        // "AdMob - " followed by the other network.
        network_->text = up->vendor == up->servedBy ? up->vendor : up->vendor + " - " + up->servedBy;
        format_->text = up->format == "AppOpen" ? "App Open Ad" : up->format + " Ad";
        // Rounds up, so 2.3 seconds left reads 3 and zero appears only when the time is over. The
        // 1e-6 keeps 2.0000001 from reading 3.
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
        // Until the ad may be closed, the button itself shows the seconds left.
        closeLabel_->text = close_->interactable ? "X" : std::to_string(left);
    }

    // Collects the keys still on the ad screen, so the last loop can hide strips whose banner was
    // removed.
    std::map<std::string, bool> seen;
    for (const auto& b : screen.banners()) {
        Strip& s = strip(b.key);
        seen[b.key] = true;
        // A full-screen ad hides the strips without touching the banners' own visible flags, so
        // they return by themselves when it closes.
        const bool shown = b.visible && b.loaded && !up;
        s.root->setActive(shown);
        if (!shown) continue;
        if (b.kind == "MRec") {
            // An MREC goes to its own x and y in dp at a fixed size; the other kinds go by a named
            // position.
            place(s.root, layout::fromScreenDp({b.x, b.y}, layout::kMrecWidthDp, layout::kMrecHeightDp, onScreen));
        } else {
            // Expansion changes only the height drawn. The banner's own height stays in the view,
            // so after a collapse the next sync returns to it.
            const float height = b.expanded ? layout::kExpandedBannerHeightDp : static_cast<float>(b.height);
            place(s.root, layout::bannerStrip(b.position, onScreen, static_cast<float>(b.width), height));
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
