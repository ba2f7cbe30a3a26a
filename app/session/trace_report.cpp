/*
 * Reads a trace of JSON lines into running tallies and capped tables, then writes them as one HTML
 * page. addLine() sets aside lines that are not trace entries and hands the rest to entry(), which
 * first moves the run's clock and then sorts the entry by its kind. note(), ad() and
 * closeSessions() stamp their rows with that shared clock, so it must be up to date before they
 * run. finish() closes what is still open after the last line; read() calls it, and a caller
 * feeding addLine() directly must do so before writeHtml(), which only reads the state.
 */
#include "session/trace_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace app {

using nlohmann::json;

namespace {

// Gives a field as display text: a string as it is, a missing or null field as empty, anything
// else as its JSON, so the number 3 reads "3".
std::string text(const json& e, const char* field) {
    if (!e.contains(field)) return {};
    const json& v = e[field];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

// Falls back for a field of another type as well as for a missing one, since get<double>() throws
// on a string.
double number(const json& e, const char* field, double fallback = 0) {
    return e.contains(field) && e[field].is_number() ? e[field].get<double>() : fallback;
}

bool flag(const json& e, const char* field, bool fallback = false) {
    return e.contains(field) && e[field].is_boolean() ? e[field].get<bool>() : fallback;
}

// The network an ad client stands for.
std::string networkOf(const std::string& client) {
    if (client == "max") return "AppLovin";
    if (client == "admob") return "AdMob";
    return client;
}

// Builds a new string one character at a time, so the & of an entity just written is not escaped
// again. The quote is escaped because the page puts these texts inside double-quoted attributes
// too.
std::string html(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Minutes, seconds and hundredths: 75.5 gives "1:15.50". The hundredths are cut, not rounded, so
// 59.999 reads "0:59.99" and never "0:60.00".
std::string clock(double seconds) {
    const int whole = static_cast<int>(std::floor(seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%02d", whole / 60, whole % 60,
                  static_cast<int>(std::floor((seconds - whole) * 100)));
    return buf;
}

// revenueSvg() goes round this list by index, so a seventh network gets the first colour again.
const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

}  // namespace

void TraceReport::read(std::istream& in) {
    std::string line;
    uint64_t n = 0;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF line ending in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        addLine(line, ++n);
    }
    finish();
}

// Every line counts in lines_, blank and unreadable ones included, while only a valid entry
// reaches entry(). `number` is the line's place in the trace, counted from 1 by read(), and serves
// to name a bad line.
void TraceReport::addLine(const std::string& line, uint64_t number) {
    ++lines_;
    const auto isBlank = std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (isBlank) return;  // an empty line says nothing, and is not wrong either
    std::string reason;
    // With exceptions switched off, text that is not JSON comes back as a discarded value instead
    // of throwing. The tests below run from the outside in, each relying on the one before: a
    // field is looked up only once the value is known to be an object.
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded())
        reason = "not JSON";
    else if (!e.is_object())
        reason = "not an object";
    else if (!e.contains("kind") || !e["kind"].is_string())
        reason = "no \"kind\"";
    else if (!e.contains("frame") || !e["frame"].is_number())
        reason = "no \"frame\"";
    if (!reason.empty()) {
        ++badCount_;
        // badCount_ goes on counting after bad_ is full, and each kept text is cut to 120 bytes,
        // so a badly damaged trace cannot swell the page.
        if (bad_.size() < kBadLinesNamed) bad_.push_back({number, reason, line.substr(0, 120)});
        return;
    }
    entry(e);
}

// Adds a timeline row at the current clock. Once the table is full, later rows are only counted,
// so the page keeps the start of a run and says how many rows it dropped.
void TraceReport::note(const json& e, std::string what, std::string detail) {
    if (timeline_.size() >= kTimelineRows) {
        ++timelineLeftOut_;
        return;
    }
    timeline_.push_back({launches_, frame_, seconds_, std::move(what), std::move(detail)});
    (void)e;
}

// Records one ad event twice: as a count for its placement and as a row of the event table.
// `event` is matched by its exact text, so a misspelt one gives a row but no count. "show" has no
// counter on purpose of the tests below: the placement gets an entry, and only "shown" raises the
// number.
void TraceReport::ad(const json& e, std::string event, std::string format, std::string placement, std::string network,
                     double revenue) {
    // Ads the runtime shows without a placement (banners, the app-open ad) go by their format.
    PlacementStats& p = placements_[placement.empty() ? "(" + format + ")" : placement];
    if (event == "request") ++p.requests;
    if (event == "shown") ++p.shown;
    if (event == "closed") ++p.closed;
    if (event == "reward") ++p.rewards;
    if (event == "show failed") ++p.failed;
    if (event == "revenue") {
        ++p.paid;
        p.revenue += revenue;
    }
    (void)e;
    // The counters are already updated here, so a full table loses rows but no counts or revenue.
    if (ads_.size() >= kAdRows) {
        ++adsLeftOut_;
        return;
    }
    // The strings are moved only now, after the last comparison that reads them.
    ads_.push_back({launches_, frame_, seconds_, std::move(event), std::move(format), std::move(placement),
                    std::move(network), revenue});
}

// Ends every open session with the same outcome at the current clock. open_ holds indices into
// sessions_ rather than pointers, because a later push_back may move the elements.
void TraceReport::closeSessions(const std::string& outcome) {
    for (size_t i : open_) {
        sessions_[i].outcome = outcome;
        sessions_[i].end = seconds_;
    }
    open_.clear();
}

// Expects an object with a string "kind" and a numeric "frame", as addLine() has checked; the two
// get calls throw otherwise. A kind with no branch below still counts in kinds_ and moves the
// clock.
void TraceReport::entry(const json& e) {
    const std::string kind = e["kind"].get<std::string>();
    ++kinds_[kind];
    frame_ = e["frame"].get<int64_t>();
    // The run's clock counts frames (1/60 s each, paused game or not): game time stands still
    // under an ad, and each launch's frames start again from 0.
    const double t = static_cast<double>(frame_) / kFramesPerSecond;
    if (kind == "launch") {
        // The new launch starts where the latest frame of the one before ended. If launch one
        // reached 10 s, an entry half a second into launch two stands at 10.5 s.
        if (launches_ > 0) launchBase_ += lastTime_;
        lastTime_ = 0;
        ++launches_;
        // Runs before seconds_ moves on, so a session cut off by the app's end is closed at the
        // time of the previous entry.
        closeSessions("unfinished (the app ended)");
    }
    if (launches_ == 0) launches_ = 1;  // a trace cut before its first launch line
    lastTime_ = std::max(lastTime_, t);
    seconds_ = launchBase_ + t;

    if (kind == "launch") {
        note(e, "launch",
             "launch " + text(e, "launch") +
                 (e.contains("earlierLaunches") ? " (after " + text(e, "earlierLaunches") + " earlier)" : ""));
    } else if (kind == "relaunch") {
        note(e, "relaunch", "to launch " + text(e, "launch"));
    } else if (kind == "scene") {
        note(e, "scene", text(e, "name"));
    } else if (kind == "level") {
        const std::string event = text(e, "event");
        const std::string scene = text(e, "scene");
        // -1 marks an event without a time; both the timeline text and the page's "time left" cell
        // then stay empty.
        const double left = number(e, "timeLeft", -1);
        note(e, "level", scene + ": " + event + (left >= 0 ? " (" + fixed(left, 1) + " s left)" : ""));
        if (event == "Start") {
            // A new start means that a session still open got no closing event. This must come
            // before the new session is added, or it would be closed as well.
            closeSessions("left");
            LevelSession s;
            s.launch = launches_;
            s.scene = scene;
            s.levelNo = static_cast<int>(number(e, "levelNo"));
            s.start = s.end = seconds_;
            s.timeLeft = left;
            // The size before the push_back is the index the new session will have.
            open_.push_back(sessions_.size());
            sessions_.push_back(s);
        } else {
            // Events other than a start update the open session of the same scene, and are ignored
            // here if there is none. Each one moves the session's end forward, so the played time
            // reaches to its last event.
            for (size_t i : open_) {
                LevelSession& s = sessions_[i];
                if (s.scene != scene) continue;
                s.timeLeft = left;
                s.end = seconds_;
                if (event == "Hint") ++s.hints;
                if (event == "ExtraTime") ++s.extraTime;
                if (event == "Complete" || event == "Fail" || event == "Skip")
                    s.outcome = event == "Complete" ? "complete" : event == "Fail" ? "failed" : "skipped";
            }
            // Removal waits until the loop above is done, since erasing from open_ while ranging
            // over it would break the loop's iterators.
            if (event == "Complete" || event == "Fail" || event == "Skip")
                open_.erase(
                    std::remove_if(open_.begin(), open_.end(), [&](size_t i) { return sessions_[i].scene == scene; }),
                    open_.end());
        }
    } else if (kind == "app") {
        // One entry can carry both fields and then gives two rows.
        if (e.contains("pause")) note(e, "app", flag(e, "pause") ? "paused" : "resumed");
        if (e.contains("focus")) note(e, "app", flag(e, "focus") ? "focus gained" : "focus lost");
    } else if (kind == "game") {
        note(e, "game", std::string(flag(e, "suspended") ? "suspended" : "resumed") + " (" + text(e, "reason") + ")");
    } else if (kind == "consent_form") {
        note(e, "consent",
             flag(e, "shown") ? "the consent form is shown" : "the consent form is answered: " + text(e, "choice"));
    } else if (kind == "store") {
        const std::string key = text(e, "key");
        // Of the store's writes only those with a privacy or consent key reach the timeline. The
        // match is case sensitive, hence the two spellings of privacy.
        if (key.find("Privacy") != std::string::npos || key.find("Consent") != std::string::npos ||
            key.find("privacy") != std::string::npos)
            note(e, "privacy", key + " = " + text(e, "value"));
    } else if (kind == "analytics") {
        // Events are counted by name and then by source, so the page can set the game's own count
        // beside what the two analytics clients were sent.
        ++analytics_[text(e, "event")]["game"];
    } else if (kind == "ad_request") {
        const std::string action = text(e, "action");
        if (action == "show") ad(e, "request", text(e, "format"), text(e, "placement"), "");
        const std::string format = text(e, "format");
        // Remembers the latest full-screen request, because the client's show call that follows
        // may name neither format nor placement. Other formats are not kept, so a banner request
        // does not overwrite a waiting one.
        if (action == "show" && (format == "Interstitial" || format == "Rewarded"))
            pendingShow_ = {format, text(e, "placement")};
    } else if (kind == "client_call") {
        const std::string client = text(e, "client"), call = text(e, "call");
        if (client == "ump") note(e, "consent", "ump " + call);
        if ((client == "admob" || client == "max") && call == "show") {
            std::string format = text(e, "format");
            std::string placement = text(e, "placement");
            // The placement is filled in before the format, as both read the pending request,
            // which is then cleared so that it cannot be used for a second show.
            if (placement.empty() && !pendingShow_.first.empty()) placement = pendingShow_.second;
            if (format.empty()) format = pendingShow_.first;
            pendingShow_ = {};
            // The callbacks further down are matched to an ad by network alone, so the format and
            // placement are kept under that name until the network's next show.
            showing_[networkOf(client)] = {format, placement};
            ad(e, "show", format, placement, networkOf(client));
        }
        // Revenue is taken from this one call. The ad unit goes in the format column, and without
        // a placement the amount is booked under the unit's name in brackets.
        if (client == "adjust" && call == "TrackAdRevenue") {
            const std::string network = text(e, "network");
            const double revenue = number(e, "revenue");
            ad(e, "revenue", text(e, "unit"), text(e, "placement"), network, revenue);
            double& total = revenueTotal_[network];
            total += revenue;
            // Every point while they fit; then every other one, and so on, keeping the last.
            auto& points = curve_[network];
            uint64_t& stride = curveStride_[network];
            // A network seen for the first time has a stride of 0 here, and the modulo below would
            // divide by it.
            if (stride == 0) stride = 1;
            // curveSeen_ counts every payment, kept or not, so the kept ones stay evenly spaced.
            if (curveSeen_[network]++ % stride == 0) points.push_back({seconds_, total});
            // Halving keeps the even places and doubles the stride. With a cap of 4, payments 0,
            // 1, 2 and 3 shrink to 0 and 2, and the next one kept is 4. The curve thus spans the
            // whole run in bounded memory.
            if (points.size() >= kCurvePoints) {
                std::vector<RevenuePoint> half;
                for (size_t i = 0; i < points.size(); i += 2) half.push_back(points[i]);
                points.swap(half);
                stride *= 2;
            }
            // Kept apart from the curve because the stride may skip the newest payment;
            // revenueCurve() puts it back.
            lastPoint_[network] = {seconds_, total};
        }
        if (client == "analytics" && call == "LogEvent") ++analytics_[text(e, "name")]["firebase"];
        if (client == "appmetrica" && call == "ReportEvent") ++analytics_[text(e, "name")]["appmetrica"];
    } else if (kind == "client_callback") {
        const std::string client = text(e, "client"), cb = text(e, "callback");
        const std::string network = networkOf(client);
        // Looks before indexing, since indexing a missing network would add an empty entry to
        // showing_.
        const auto shown = showing_.count(network) ? showing_[network] : std::pair<std::string, std::string>{};
        // The two ad clients name the same moment differently; each pair of callback names becomes
        // one event, which ad() counts under the placement remembered at the show.
        if (cb == "onAdShowedFullScreenContent" || cb == "onAdDisplayed")
            ad(e, "shown", shown.first, shown.second, network);
        else if (cb == "onAdDismissedFullScreenContent" || cb == "onAdHidden")
            ad(e, "closed", shown.first, shown.second, network);
        else if (cb == "onUserEarnedReward" || cb == "onAdReceivedReward")
            ad(e, "reward", shown.first, shown.second, network);
        else if (cb == "onAdFailedToShowFullScreenContent" || cb == "onAdDisplayFailed")
            ad(e, "show failed", shown.first, shown.second, network);
    } else if (kind == "frame_times") {
        if (e.contains("ms") && e["ms"].is_array())
            for (const json& v : e["ms"]) {
                if (!v.is_number()) continue;
                const double ms = v.get<double>();
                // The worst time covers every numeric value, while the list stops growing at
                // kFramesKept. In a very long run the worst can therefore lie beyond the frames
                // that the median and the plot are made from.
                frameWorst_ = std::max(frameWorst_, ms);
                if (frameMs_.size() < kFramesKept) frameMs_.push_back(ms);
            }
    }
}

// Without this call the sessions still open would have no final outcome or end time.
void TraceReport::finish() { closeSessions("unfinished (the trace ends)"); }

double TraceReport::totalRevenue() const {
    double t = 0;
    for (const auto& [n, v] : revenueTotal_) t += v;
    return t;
}

// Returns the thinned points plus the newest one. Equal totals mean that the newest is already the
// last kept point, so it is not added twice.
std::vector<TraceReport::RevenuePoint> TraceReport::revenueCurve(const std::string& network) const {
    auto it = curve_.find(network);
    if (it == curve_.end()) return {};
    std::vector<RevenuePoint> out = it->second;
    auto last = lastPoint_.find(network);
    if (last != lastPoint_.end() && (out.empty() || out.back().total != last->second.total))
        out.push_back(last->second);
    return out;
}

// Works on a copy, as nth_element reorders its input. For an even count the lower middle value is
// the largest of the part before mid: 4, 1, 3, 2 gives 3 and 2, so the median is 2.5. An empty
// list gives 0.
double TraceReport::frameMedian() const {
    if (frameMs_.empty()) return 0;
    std::vector<double> v = frameMs_;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    if (v.size() % 2) return v[mid];
    const double hi = v[mid];
    const double lo = *std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lo + hi) / 2;
}

namespace {

// A cumulative step curve per network on shared axes.
void revenueSvg(std::ostream& o, const std::map<std::string, std::vector<TraceReport::RevenuePoint>>& curves,
                double endSeconds) {
    const double W = 760, H = 260, L = 60, B = 30, T = 10, R = 10;
    // At least one second wide, so that x() never divides by zero; maxY gets the same care below.
    double maxY = 0, maxX = std::max(endSeconds, 1.0);
    for (const auto& [n, pts] : curves)
        for (const auto& p : pts) {
            maxY = std::max(maxY, p.total);
            maxX = std::max(maxX, p.seconds);
        }
    if (maxY <= 0) maxY = 1;
    // These map run seconds and revenue to pixels inside the margins. SVG counts y downwards, so 0
    // sits at 230 and the highest total at 10, while time runs from 60 to 750.
    const auto x = [&](double s) { return L + (W - L - R) * s / maxX; };
    const auto y = [&](double v) { return H - B - (H - B - T) * v / maxY; };
    o << "<svg id=\"revenue-curve\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
      << "\" viewBox=\"0 0 " << W << " " << H << "\">\n";
    o << "<line x1=\"" << L << "\" y1=\"" << H - B << "\" x2=\"" << W - R << "\" y2=\"" << H - B
      << "\" stroke=\"#888\"/><line x1=\"" << L << "\" y1=\"" << T << "\" x2=\"" << L << "\" y2=\"" << H - B
      << "\" stroke=\"#888\"/>\n";
    o << "<text x=\"" << L - 4 << "\" y=\"" << T + 10 << "\" text-anchor=\"end\" font-size=\"11\">$" << fixed(maxY, 4)
      << "</text><text x=\"" << L - 4 << "\" y=\"" << H - B << "\" text-anchor=\"end\" font-size=\"11\">0</text>\n";
    o << "<text x=\"" << W - R << "\" y=\"" << H - 8 << "\" text-anchor=\"end\" font-size=\"11\">" << clock(maxX)
      << "</text><text x=\"" << L << "\" y=\"" << H - 8 << "\" font-size=\"11\">0:00</text>\n";
    size_t i = 0;
    for (const auto& [network, pts] : curves) {
        const char* colour = kColours[i % (sizeof kColours / sizeof kColours[0])];
        std::ostringstream path;
        double lastY = 0;
        path << fixed(x(0), 1) << "," << fixed(y(0), 1);
        // Two corners for each payment: along at the old total up to its time, then straight up to
        // the new one. A single corner would draw a slope, as if the money had come in gradually.
        for (const auto& p : pts) {
            path << " " << fixed(x(p.seconds), 1) << "," << fixed(y(lastY), 1);
            path << " " << fixed(x(p.seconds), 1) << "," << fixed(y(p.total), 1);
            lastY = p.total;
        }
        // Carries the last total flat to the right edge, so a network that stopped paying early
        // still shows its final level.
        path << " " << fixed(x(maxX), 1) << "," << fixed(y(lastY), 1);
        o << "<polyline data-network=\"" << html(network) << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"2\" points=\"" << path.str() << "\"/>\n";
        o << "<text x=\"" << L + 8 << "\" y=\"" << T + 14 + 14 * i << "\" font-size=\"12\" fill=\"" << colour << "\">"
          << html(network) << "</text>\n";
        ++i;
    }
    o << "</svg>\n";
}

// Draws at most `bars` columns however many frames there are, with the median and the worst time
// as dashed lines. The scale reaches at least 1 ms, which keeps y() from dividing by zero.
void frameSvg(std::ostream& o, const std::vector<double>& ms, double median, double worst, size_t bars) {
    const double W = 760, H = 200, L = 50, B = 20, T = 10, R = 10;
    const double top = std::max(worst, 1.0);
    const size_t n = std::min(bars, ms.size());
    const auto y = [&](double v) { return H - B - (H - B - T) * v / top; };
    o << "<svg id=\"frame-plot\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
      << "\" viewBox=\"0 0 " << W << " " << H << "\">\n";
    // The 700 pixels between the margins are shared out evenly; an empty list counts as one column
    // to avoid a division by zero.
    const double bw = (W - L - R) / static_cast<double>(std::max<size_t>(n, 1));
    for (size_t b = 0; b < n; ++b) {
        // Each column is the worst of its frames: a spike is never averaged away.
        const size_t from = b * ms.size() / n, to = std::max(from + 1, (b + 1) * ms.size() / n);
        const double v = *std::max_element(ms.begin() + static_cast<std::ptrdiff_t>(from),
                                           ms.begin() + static_cast<std::ptrdiff_t>(to));
        o << "<rect x=\"" << fixed(L + b * bw, 2) << "\" y=\"" << fixed(y(v), 1) << "\" width=\""
          << fixed(std::max(bw, 0.5), 2) << "\" height=\"" << fixed(H - B - y(v), 1) << "\" fill=\"#7aa6d6\"/>\n";
    }
    o << "<line x1=\"" << L << "\" x2=\"" << W - R << "\" y1=\"" << fixed(y(median), 1) << "\" y2=\""
      << fixed(y(median), 1) << "\" stroke=\"#2ca02c\" stroke-dasharray=\"4 3\"/>\n";
    o << "<text x=\"" << L - 4 << "\" y=\"" << fixed(y(median) + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">"
      << fixed(median, 2) << "</text>\n";
    o << "<line x1=\"" << L << "\" x2=\"" << W - R << "\" y1=\"" << fixed(y(worst), 1) << "\" y2=\""
      << fixed(y(worst), 1) << "\" stroke=\"#d62728\" stroke-dasharray=\"4 3\"/>\n";
    o << "<text x=\"" << L - 4 << "\" y=\"" << fixed(y(worst) + 4, 1) << "\" text-anchor=\"end\" font-size=\"11\">"
      << fixed(worst, 2) << "</text>\n";
    o << "</svg>\n";
}

}  // namespace

// The page stands alone, with its styles and plots inline. Text that comes from the trace passes
// through html() before it is written, in cells and attributes alike, and a new column has to do
// the same or a stray < would break the page.
void TraceReport::writeHtml(std::ostream& o, const std::string& title) const {
    o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>Spotless run: " << html(title)
      << "</title>\n<style>\nbody{font:14px/1.4 sans-serif;margin:24px;color:#222;max-width:1100px}"
         "table{border-collapse:collapse;margin:8px 0 20px}td,th{border:1px solid #ccc;padding:2px 8px;text-align:left}"
         "th{background:#f0f0f0}td.n{text-align:right}.bad{color:#b00}dl{display:grid;grid-template-columns:max-"
         "content "
         "auto;gap:2px 16px}dt{font-weight:bold}section{margin-bottom:28px}.scroll{max-height:420px;overflow:auto}"
         "\n</style></head><body>\n";
    o << "<h1>Spotless run</h1>\n<p>Trace <code>" << html(title) << "</code></p>\n";
    o << "<section><h2>Summary</h2><dl id=\"summary\">\n";
    o << "<dt>lines</dt><dd id=\"lines\">" << lines_ << "</dd>\n";
    o << "<dt>launches</dt><dd id=\"launches\">" << launches_ << "</dd>\n";
    o << "<dt>level sessions</dt><dd id=\"level-sessions\">" << sessions_.size() << "</dd>\n";
    // Summed from the placement counters and not from ads_, whose rows are capped.
    uint64_t requests = 0;
    for (const auto& [p, s] : placements_) requests += s.requests;
    o << "<dt>ad requests</dt><dd id=\"ad-requests\">" << requests << "</dd>\n";
    o << "<dt>total revenue</dt><dd id=\"total-revenue\">" << fixed(totalRevenue(), 6) << "</dd>\n";
    o << "<dt>unreadable lines</dt><dd id=\"unreadable\"" << (badCount_ ? " class=\"bad\"" : "") << ">" << badCount_
      << "</dd>\n</dl></section>\n";

    if (badCount_) {
        o << "<section id=\"bad-lines\"><h2 class=\"bad\">Lines that could not be read</h2><p>" << badCount_ << " line"
          << (badCount_ == 1 ? "" : "s")
          << " of the trace are not trace entries (a JSON object with \"kind\" and \"frame\") and are left out";
        // Finishes the sentence when only some bad lines were kept: "are left out; the first 5
        // are:" and then the table.
        if (badCount_ > bad_.size()) o << "; the first " << bad_.size() << " are";
        o << ":</p><table><tr><th>line</th><th>why</th><th>it starts</th></tr>\n";
        for (const BadLine& b : bad_)
            o << "<tr><td class=\"n\">" << b.number << "</td><td>" << html(b.reason) << "</td><td><code>"
              << html(b.text) << "</code></td></tr>\n";
        o << "</table></section>\n";
    }

    o << "<section><h2>Timeline</h2><div class=\"scroll\"><table id=\"timeline\"><tr><th>time</th><th>launch</th>"
         "<th>frame</th><th>what</th><th></th></tr>\n";
    for (const TimelineRow& r : timeline_)
        o << "<tr data-what=\"" << html(r.what) << "\"><td>" << clock(r.seconds) << "</td><td class=\"n\">" << r.launch
          << "</td><td class=\"n\">" << r.frame << "</td><td>" << html(r.what) << "</td><td>" << html(r.detail)
          << "</td></tr>\n";
    o << "</table></div>";
    if (timelineLeftOut_) o << "<p>" << timelineLeftOut_ << " later timeline rows are left out.</p>";
    o << "</section>\n";

    o << "<section><h2>Level sessions</h2><table id=\"sessions\"><tr><th>launch</th><th>level</th><th>scene</th>"
         "<th>started</th><th>played</th><th>outcome</th><th>time left</th><th>hints</th><th>extra time</th></tr>\n";
    // Played time is the difference on the run's clock, which goes on while the game is paused, so
    // it can be longer than the level's own timer suggests.
    for (const LevelSession& s : sessions_)
        o << "<tr data-scene=\"" << html(s.scene) << "\" data-outcome=\"" << html(s.outcome) << "\"><td class=\"n\">"
          << s.launch << "</td><td class=\"n\">" << s.levelNo << "</td><td>" << html(s.scene) << "</td><td>"
          << clock(s.start) << "</td><td class=\"n\">" << fixed(s.end - s.start, 1) << " s</td><td>" << html(s.outcome)
          << "</td><td class=\"n\">" << (s.timeLeft >= 0 ? fixed(s.timeLeft, 1) + " s" : "") << "</td><td class=\"n\">"
          << s.hints << "</td><td class=\"n\">" << s.extraTime << "</td></tr>\n";
    o << "</table></section>\n";

    o << "<section><h2>Ads by placement</h2><table id=\"ads-by-placement\"><tr><th>placement</th><th>requests</th>"
         "<th>shown</th><th>closed</th><th>rewards</th><th>failed to show</th><th>paid</th><th>revenue</th></tr>\n";
    for (const auto& [name, p] : placements_)
        o << "<tr data-placement=\"" << html(name) << "\"><td>" << html(name) << "</td><td class=\"n requests\">"
          << p.requests << "</td><td class=\"n shown\">" << p.shown << "</td><td class=\"n closed\">" << p.closed
          << "</td><td class=\"n rewards\">" << p.rewards << "</td><td class=\"n failed\">" << p.failed
          << "</td><td class=\"n paid\">" << p.paid << "</td><td class=\"n revenue\">" << fixed(p.revenue, 6)
          << "</td></tr>\n";
    o << "</table>\n<h3>Every ad request, show, close and reward</h3><div class=\"scroll\"><table id=\"ad-events\">"
         "<tr><th>time</th><th>launch</th><th>frame</th><th>event</th><th>format / unit</th><th>placement</th>"
         "<th>network</th><th>revenue</th></tr>\n";
    for (const AdRow& a : ads_)
        o << "<tr data-event=\"" << html(a.event) << "\"><td>" << clock(a.seconds) << "</td><td class=\"n\">"
          << a.launch << "</td><td class=\"n\">" << a.frame << "</td><td>" << html(a.event) << "</td><td>"
          << html(a.format) << "</td><td>" << html(a.placement) << "</td><td>" << html(a.network)
          << "</td><td class=\"n\">" << (a.event == "revenue" ? fixed(a.revenue, 6) : "") << "</td></tr>\n";
    o << "</table></div>";
    if (adsLeftOut_) o << "<p>" << adsLeftOut_ << " later ad events are left out (the counts above hold them).</p>";
    o << "</section>\n";

    o << "<section><h2>Revenue</h2><table id=\"revenue-by-network\"><tr><th>network</th><th>revenue (USD)</th></tr>\n";
    // A std::map keeps the networks in name order, so the same set of networks gets the same
    // colours on every page.
    std::map<std::string, std::vector<RevenuePoint>> curves;
    for (const auto& [network, total] : revenueTotal_) {
        o << "<tr data-network=\"" << html(network) << "\"><td>" << html(network) << "</td><td class=\"n\">"
          << fixed(total, 6) << "</td></tr>\n";
        curves[network] = revenueCurve(network);
    }
    o << "</table>\n";
    // The time axis ends with the run, not with the last payment.
    revenueSvg(o, curves, launchBase_ + lastTime_);
    o << "</section>\n";

    o << "<section><h2>Analytics events</h2><table id=\"analytics\"><tr><th>event</th><th>game</th><th>firebase</th>"
         "<th>appmetrica</th></tr>\n";
    for (const auto& [name, sources] : analytics_) {
        const auto& by = sources;  // a lambda may not name a structured binding before C++20's clang 16
        // A source that never reported the event counts as 0. find() is used because operator[]
        // does not exist on a const map.
        const auto count = [&](const char* source) {
            auto it = by.find(source);
            return it == by.end() ? uint64_t{0} : it->second;
        };
        o << "<tr data-event=\"" << html(name) << "\"><td>" << html(name) << "</td><td class=\"n\">" << count("game")
          << "</td><td class=\"n\">" << count("firebase") << "</td><td class=\"n\">" << count("appmetrica")
          << "</td></tr>\n";
    }
    o << "</table></section>\n";

    o << "<section><h2>Frame times</h2>\n";
    // Empty when no numeric frame time was read; the plot and the median are then skipped.
    if (frameMs_.empty()) {
        o << "<p id=\"frame-none\">No frame times: a headless run steps without a window.</p>\n";
    } else {
        o << "<p>" << frameMs_.size() << " frames; median <span id=\"frame-median\">" << fixed(frameMedian(), 2)
          << "</span> ms, worst <span id=\"frame-worst\">" << fixed(frameWorst_, 2) << "</span> ms.</p>\n";
        frameSvg(o, frameMs_, frameMedian(), frameWorst_, kFramePlotBars);
    }
    o << "</section>\n";

    o << "<section><h2>Trace entries by kind</h2><table id=\"kinds\"><tr><th>kind</th><th>entries</th></tr>\n";
    for (const auto& [k, n] : kinds_) o << "<tr><td>" << html(k) << "</td><td class=\"n\">" << n << "</td></tr>\n";
    o << "</table></section>\n</body></html>\n";
}

}  // namespace app
