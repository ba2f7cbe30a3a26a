#pragma once
// A window run's frame times into its trace, for the run's report: kind "frame_times", the
// frames in chunks ({"first": index from 0, "ms": [...]}, 0.01 ms), written when the run ends.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "backends/sdl/frame_stats.hpp"
#include "engine/core/trace.hpp"

namespace app {

inline void traceFrameTimes(engine::Trace& trace, const backends::sdl::FrameStats& stats) {
    constexpr size_t kChunk = 600;
    const auto& ms = stats.samples();
    for (size_t first = 0; first < ms.size(); first += kChunk) {
        nlohmann::json chunk = nlohmann::json::array();
        for (size_t i = first; i < std::min(ms.size(), first + kChunk); ++i)
            chunk.push_back(std::round(ms[i] * 100) / 100);
        trace.record("frame_times", {{"first", first}, {"ms", std::move(chunk)}});
    }
}

}  // namespace app
