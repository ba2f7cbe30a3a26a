#pragma once
// The page of a run: reads a trace (JSON lines, as --trace writes it) one line at a time and
// keeps only what the page shows: a timeline (scenes, level sessions with their outcome and time
// left, app pause and focus, the consent and privacy steps), every ad request, show, close and
// reward with its placement and network, revenue per network as it added up, analytics events
// by name, and a window run's frame times. Lists that could grow with the run are capped (the
// page says how many were left out); the totals cover every line. Lines that are not entries are
// counted, and the first few are named with their line numbers.
#include <cstdint>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace app {

class TraceReport {
public:
    // Rows kept of each list; the counts go on past them.
    static constexpr size_t kTimelineRows = 2000;
    static constexpr size_t kAdRows = 2000;
    static constexpr size_t kBadLinesNamed = 5;
    static constexpr double kFramesPerSecond = 60;
    static constexpr size_t kCurvePoints = 1000;     // per network; more are thinned out evenly
    static constexpr size_t kFramePlotBars = 600;    // the plot's columns (each the worst of its frames)
    static constexpr size_t kFramesKept = 10000000;  // about two days at 60 frames a second

    struct BadLine {
        uint64_t number;  // from 1
        std::string reason;
        std::string text;  // its start
    };
    struct TimelineRow {
        int launch;
        int64_t frame;
        double seconds;  // since the run began, over every launch (frames at 60 a second)
        std::string what, detail;
    };
    struct LevelSession {
        int launch = 0;
        std::string scene;
        int levelNo = 0;
        double start = 0, end = 0;  // run seconds
        std::string outcome = "unfinished";
        double timeLeft = -1;  // -1: not known
        int hints = 0, extraTime = 0;
    };
    struct AdRow {
        int launch;
        int64_t frame;
        double seconds;
        std::string event, format, placement, network;
        double revenue = 0;
    };
    struct PlacementStats {
        uint64_t requests = 0, shown = 0, closed = 0, rewards = 0, failed = 0, paid = 0;
        double revenue = 0;
    };
    struct RevenuePoint {
        double seconds, total;
    };

    // Reads every line of `in`.
    void read(std::istream& in);
    // One line (without its newline); `number` from 1.
    void addLine(const std::string& line, uint64_t number);
    // Ends the open level sessions; read() calls it.
    void finish();

    void writeHtml(std::ostream& out, const std::string& title) const;

    uint64_t lines() const { return lines_; }
    uint64_t badLines() const { return badCount_; }
    const std::vector<BadLine>& badLinesNamed() const { return bad_; }
    int launches() const { return launches_; }
    const std::vector<TimelineRow>& timeline() const { return timeline_; }
    uint64_t timelineLeftOut() const { return timelineLeftOut_; }
    const std::vector<LevelSession>& levelSessions() const { return sessions_; }
    const std::vector<AdRow>& ads() const { return ads_; }
    uint64_t adsLeftOut() const { return adsLeftOut_; }
    // By placement; "(Banner)", "(AppOpen)"... for ads the runtime shows without one.
    const std::map<std::string, PlacementStats>& placements() const { return placements_; }
    const std::map<std::string, double>& revenueByNetwork() const { return revenueTotal_; }
    double totalRevenue() const;
    std::vector<RevenuePoint> revenueCurve(const std::string& network) const;
    // Event name -> count, per source ("game": the runtime's analytics, "firebase", "appmetrica").
    const std::map<std::string, std::map<std::string, uint64_t>>& analytics() const { return analytics_; }
    const std::map<std::string, uint64_t>& kinds() const { return kinds_; }
    // A window run's frame times (ms), as the window measured them.
    const std::vector<double>& frameTimes() const { return frameMs_; }
    double frameMedian() const;
    double frameWorst() const { return frameWorst_; }

private:
    void entry(const nlohmann::json& e);
    void note(const nlohmann::json& e, std::string what, std::string detail);
    void ad(const nlohmann::json& e, std::string event, std::string format, std::string placement, std::string network,
            double revenue = 0);
    void closeSessions(const std::string& outcome);

    uint64_t lines_ = 0, badCount_ = 0;
    std::vector<BadLine> bad_;
    int launches_ = 0;
    double launchBase_ = 0, lastTime_ = 0;
    double seconds_ = 0;  // of the entry being read
    int64_t frame_ = 0;
    std::vector<TimelineRow> timeline_;
    uint64_t timelineLeftOut_ = 0;
    std::vector<LevelSession> sessions_;
    std::vector<size_t> open_;  // indexes of sessions still being played
    std::vector<AdRow> ads_;
    uint64_t adsLeftOut_ = 0;
    std::map<std::string, PlacementStats> placements_;
    // The last full-screen show per network, which its callbacks belong to.
    std::map<std::string, std::pair<std::string, std::string>> showing_;  // network -> format, placement
    std::pair<std::string, std::string> pendingShow_;                     // the runtime's last full-screen request
    std::map<std::string, RevenuePoint> lastPoint_;
    std::map<std::string, double> revenueTotal_;
    std::map<std::string, std::vector<RevenuePoint>> curve_;
    std::map<std::string, uint64_t> curveStride_;
    std::map<std::string, uint64_t> curveSeen_;
    std::map<std::string, std::map<std::string, uint64_t>> analytics_;
    std::map<std::string, uint64_t> kinds_;
    std::vector<double> frameMs_;
    double frameWorst_ = 0;
};

}  // namespace app
