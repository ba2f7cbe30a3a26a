#include "monetization/ads/ad_inspector.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ad_format.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/ads/banner_ad_unit.hpp"

namespace Monetization::Runtime::Ads {

namespace {
const char* kNetworkNames[] = {"AppLovin MAX", "AdMob"};

// The overlay's geometry, in canvas units (the canvas is 1080 wide).
constexpr float kLeft = 30;
constexpr float kTop = 40;
constexpr float kRowWidth = 1020;  // to 30 short of the right edge
constexpr float kIndent = 40;      // a wrapped line's later rows
constexpr float kTitleSize = 40;
constexpr float kBodySize = 30;
constexpr float kRowPerEm = 1.3f;  // a row's height per font size (the font's line is 1.164 em)
constexpr float kLineGap = 17;     // between one line's last row and the next line
// A row is filled to this share of its width: the font's hinting rounds each glyph's advance to
// whole pixels, which at small sizes adds a few percent.
constexpr float kFill = 0.9f;

// DejaVu Sans advance widths of the printable ASCII characters (32..126), in 1/2048 em.
constexpr uint16_t kAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,  1303, 1303, 1303,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087, 2048, 1401, 1405, 1430, 1577, 1294,
    1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612, 1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403,
    1251, 1403, 799,  690,  799,  1716, 1024, 1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186,
    569,  1995, 1298, 1253, 1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
constexpr float kEm = 2048;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest start of `word` (whole characters, at least one) no wider than `limit`.
size_t fittingPrefix(const std::string& word, float fontSize, float limit) {
    size_t cut = 0;
    for (size_t i = 1; i <= word.size(); ++i) {
        if (i < word.size() && continuationByte(word[i])) continue;
        if (AdInspector::TextWidth(std::string_view(word).substr(0, i), fontSize) > limit) break;
        cut = i;
    }
    if (cut == 0) {  // not even one character fits: take it anyway
        cut = 1;
        while (cut < word.size() && continuationByte(word[cut])) ++cut;
    }
    return cut;
}

// `line` broken into rows at spaces: the first no wider than `first`, the others than `rest`.
// The spaces at a break go; the others (the line's own indentation too) stay. A name and its
// value around a lone colon break only where they must.
std::vector<std::string> wrap(const std::string& line, float fontSize, float first, float rest) {
    std::vector<std::string> rows;
    std::string cur;
    const auto limit = [&] { return (rows.empty() ? first : rest) * kFill; };
    size_t i = 0;
    while (i < line.size()) {
        const size_t gapStart = i;
        while (i < line.size() && line[i] == ' ') ++i;
        const std::string gap = line.substr(gapStart, i - gapStart);
        size_t wordEnd = std::min(line.find(' ', i), line.size());
        // A lone colon keeps a name and its value together ("Revenue : 0.02").
        while (line.compare(wordEnd, 3, " : ") == 0) wordEnd = std::min(line.find(' ', wordEnd + 3), line.size());
        std::string word = line.substr(i, wordEnd - i);
        i = wordEnd;
        const bool rowStarted = cur.find_first_not_of(' ') != std::string::npos;
        if (AdInspector::TextWidth(cur + gap + word, fontSize) <= limit()) {
            cur += gap + word;
            continue;
        }
        if (rowStarted) {
            rows.push_back(cur);
            cur.clear();
        } else {
            cur += gap;  // the line's own indentation stays on its first row
        }
        // A word wider than a whole row is cut where it must be.
        while (AdInspector::TextWidth(cur + word, fontSize) > limit()) {
            const size_t cut = fittingPrefix(word, fontSize, limit() - AdInspector::TextWidth(cur, fontSize));
            rows.push_back(cur + word.substr(0, cut));
            word.erase(0, cut);
            cur.clear();
        }
        cur += word;
    }
    rows.push_back(cur);
    return rows;
}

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
    // Without a world the clock counts as 0, and the countdowns below then show the timers' own
    // values, floored at 0.
    const double now = w ? w->time().time : 0.0;
    j["networks"] = nlohmann::json::array();
    std::vector<std::pair<int, std::string>> banners;
    const auto& networks = AdsManager::Networks();
    for (size_t i = 0; i < networks.size(); ++i) {
        // Names are matched by position, so kNetworkNames has to follow the order of
        // AdsManager::Networks(); a third network would be listed as "network".
        nlohmann::json n{{"name", i < 2 ? kNetworkNames[i] : "network"}, {"started", networks[i]->IsInitialized()}};
        n["units"] = nlohmann::json::array();
        for (const auto& u : networks[i]->Units()) {
            n["units"].push_back({{"format", unitClass(*u)},
                                  {"id", u->AdUnitId()},
                                  {"configured", !u->IsAdUnitEmpty()},
                                  {"state", u->InspectorState()}});
            // Unconfigured banners stay in the unit list above but are left out of the priority
            // order.
            if (auto* b = dynamic_cast<const BannerAdUnit*>(u.get()); b && !b->IsAdUnitEmpty())
                banners.emplace_back(b->GetPriority(), std::string(n["name"]) + " " + AdFormatName(b->AdType()));
        }
        j["networks"].push_back(n);
    }
    // Lower numbers come first, and equal ones keep network and unit order: priorities 3, 2, 3
    // become 2, 3, 3 with the two 3s not swapped.
    std::stable_sort(banners.begin(), banners.end(), [](auto& a, auto& b) { return a.first < b.first; });
    j["banners"] = nlohmann::json::array();
    for (auto& [p, name] : banners) j["banners"].push_back({{"unit", name}, {"priority", p}});
    // The timers are points on the world clock, so the difference is the time left: a timer at 40
    // with the clock at 25 gives 15, and one already past gives 0.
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
    out.push_back("Last revenue: " + (rev.empty() ? std::string("none yet") : rev));
    return out;
}

float AdInspector::TextWidth(std::string_view text, float fontSize) {
    float units = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126)
            units += kAdvance[b - 32];
        else if (b >= 0x80 && !continuationByte(c))
            units += kEm;
    }
    return units / kEm * fontSize;
}

std::vector<AdInspector::Row> AdInspector::Layout(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    float y = kTop;
    for (size_t l = 0; l < lines.size(); ++l) {
        const float size = l == 0 ? kTitleSize : kBodySize;
        const float height = size * kRowPerEm;
        const auto pieces = wrap(lines[l], size, kRowWidth, kRowWidth - kIndent);
        for (size_t p = 0; p < pieces.size(); ++p) {
            const float indent = p == 0 ? 0 : kIndent;
            rows.push_back({pieces[p], size, kLeft + indent, y, kRowWidth - indent, height});
            y += height;
        }
        y += kLineGap;
    }
    return rows;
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
    panel_->setActive(false);
}

engine::Text* AdInspector::row(size_t i) {
    while (rows_.size() <= i) {
        auto* line = world().createObject("Line", &panel_->transform());
        auto* lr = line->addComponent<engine::RectTransform>();
        lr->anchorMin = lr->anchorMax = {0, 1};
        lr->pivot = {0, 1};
        auto* t = line->addComponent<engine::Text>();
        t->color = {0.92f, 0.94f, 0.98f, 1};
        t->alignment = engine::TextAlign::Left;
        rows_.push_back(t);
    }
    return rows_[i];
}

void AdInspector::setOpen(bool open) {
    // Asking for the state already in force adds no trace record.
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
    const auto rows = Layout(Lines(Snapshot()));
    for (size_t i = 0; i < rows.size(); ++i) {
        engine::Text* t = row(i);
        auto* rt = t->gameObject().getComponent<engine::RectTransform>();
        rt->anchoredPosition = {rows[i].x, -rows[i].y};
        rt->sizeDelta = {rows[i].width, rows[i].height};
        t->fontSize = rows[i].fontSize;
        t->text = rows[i].text;
    }
    for (size_t i = rows.size(); i < rows_.size(); ++i) rows_[i]->text.clear();
}

void AdInspector::update() {
    if (world().input().keyDown(engine::Key::Inspect)) setOpen(!open_);
    if (open_) refresh();
}

}  // namespace Monetization::Runtime::Ads
