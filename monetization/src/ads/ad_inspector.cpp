#include "monetization/ads/ad_inspector.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "monetization/ads/ad_format.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/ads/banner_ad_unit.hpp"

namespace Monetization::Runtime::Ads {

namespace {
constexpr int kLines = 30;
const char* kNetworkNames[] = {"AppLovin MAX", "AdMob"};

std::string unitClass(const AdUnit& u) {
    // The unit's format and network say enough for the listing.
    return AdFormatName(u.AdType());
}

std::string fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}
}  // namespace

nlohmann::json AdInspector::Snapshot() {
    nlohmann::json j;
    const auto* w = engine::World::current();
    const double now = w ? w->time().time : 0.0;
    j["networks"] = nlohmann::json::array();
    std::vector<std::pair<int, std::string>> banners;
    const auto& networks = AdsManager::Networks();
    for (size_t i = 0; i < networks.size(); ++i) {
        nlohmann::json n{{"name", i < 2 ? kNetworkNames[i] : "network"}, {"started", networks[i]->IsInitialized()}};
        n["units"] = nlohmann::json::array();
        for (const auto& u : networks[i]->Units()) {
            n["units"].push_back({{"format", unitClass(*u)},
                                  {"id", u->AdUnitId()},
                                  {"configured", !u->IsAdUnitEmpty()},
                                  {"state", u->InspectorState()}});
            if (auto* b = dynamic_cast<const BannerAdUnit*>(u.get()); b && !b->IsAdUnitEmpty())
                banners.emplace_back(b->GetPriority(), std::string(n["name"]) + " " + AdFormatName(b->AdType()));
        }
        j["networks"].push_back(n);
    }
    std::stable_sort(banners.begin(), banners.end(), [](auto& a, auto& b) { return a.first < b.first; });
    j["banners"] = nlohmann::json::array();
    for (auto& [p, name] : banners) j["banners"].push_back({{"unit", name}, {"priority", p}});
    j["interstitialIn"] = std::max(0.0, AdsManager::InterstitialTimer() - now);
    j["appOpenIn"] = std::max(0.0, AdsManager::AppOpenTimer() - now);
    j["bannerWanted"] = AdsManager::BannerStatus();
    j["mrecWanted"] = AdsManager::MRecStatus();
    j["lastRevenue"] = AdsManager::LastRevenue();
    return j;
}

std::vector<std::string> AdInspector::Lines(const nlohmann::json& s) {
    std::vector<std::string> out{"Ad inspector  (F9 or tap to close)"};
    if (s["networks"].empty()) out.push_back("Ads have not started in this run");
    for (const auto& n : s["networks"]) {
        out.push_back(n["name"].get<std::string>() + (n["started"].get<bool>() ? ": started" : ": not started"));
        for (const auto& u : n["units"])
            out.push_back("  " + u["format"].get<std::string>() + "  " +
                          (u["configured"].get<bool>() ? u["id"].get<std::string>() : std::string("-")) + "  " +
                          u["state"].get<std::string>());
    }
    out.push_back("Next interstitial in " + fixed(s["interstitialIn"]) + " s, app-open in " + fixed(s["appOpenIn"]) +
                  " s");
    std::string order = "Banners:";
    for (const auto& b : s["banners"])
        order += " " + b["unit"].get<std::string>() + " (" + std::to_string(b["priority"].get<int>()) + ")";
    out.push_back(order + (s["bannerWanted"].get<bool>() ? ", wanted" : ", not wanted"));
    const std::string rev = s["lastRevenue"];
    if (rev.empty()) {
        out.push_back("Last revenue: none yet");
    } else {
        // Two lines: the record is longer than the screen is wide.
        const size_t cut = rev.find(" AdUnitName");
        out.push_back("Last revenue: " + rev.substr(0, cut));
        if (cut != std::string::npos) out.push_back("  " + rev.substr(cut + 1));
    }
    return out;
}

AdInspector* AdInspector::Ensure(engine::World& world) {
    for (auto* o : world.objects())
        if (o && o->name() == "AdInspector")
            if (auto* i = o->getComponent<AdInspector>()) return i;
    engine::GameObject* root = world.createObject("AdInspector");
    root->dontDestroyOnLoad();
    root->setRunsWhileGameSuspended(true);  // it is opened over a full-screen ad too
    root->addComponent<engine::Canvas>()->sortingOrder = engine::canvas_order::kInspector;
    auto* inspector = root->addComponent<AdInspector>();
    inspector->build();
    return inspector;
}

void AdInspector::build() {
    engine::World& w = world();
    panel_ = w.createObject("Panel", &gameObject().transform());
    auto* rt = panel_->addComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* bg = panel_->addComponent<engine::Image>();
    bg->color = {0.05f, 0.06f, 0.09f, 0.94f};
    panel_->addComponent<engine::Button>()->onClick.addListener([this] { setOpen(false); });
    for (int i = 0; i < kLines; ++i) {
        auto* line = w.createObject("Line", &panel_->transform());
        auto* lr = line->addComponent<engine::RectTransform>();
        lr->anchorMin = lr->anchorMax = {0, 1};
        lr->pivot = {0, 1};
        lr->anchoredPosition = {30, -40.0f - i * 56.0f};
        lr->sizeDelta = {1020, 54};
        auto* t = line->addComponent<engine::Text>();
        t->fontSize = i == 0 ? 40 : 30;
        t->color = {0.92f, 0.94f, 0.98f, 1};
        t->alignment = engine::TextAlign::Left;
        lines_.push_back(t);
    }
    panel_->setActive(false);
}

void AdInspector::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    panel_->setActive(open);
    if (open) {
        nlohmann::json s = Snapshot();
        refresh();
        s["open"] = true;
        world().trace().record("ad_inspector", std::move(s));
    } else {
        world().trace().record("ad_inspector", {{"open", false}});
    }
}

void AdInspector::refresh() {
    const auto lines = Lines(Snapshot());
    for (size_t i = 0; i < lines_.size(); ++i) lines_[i]->text = i < lines.size() ? lines[i] : "";
}

void AdInspector::update() {
    if (world().input().keyDown(engine::Key::Inspect)) setOpen(!open_);
    if (open_) refresh();
}

}  // namespace Monetization::Runtime::Ads
