/*
 * Sums up a list of frame times in milliseconds as a median, a maximum and one line of text.
 */
#include "backends/sdl/frame_stats.hpp"

#include <algorithm>
#include <cstdio>

namespace backends::sdl {

double FrameStats::median() const {
    if (ms_.empty()) return 0;
    // Sorted in a copy, because nth_element reorders what it works on.
    std::vector<double> v = ms_;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    if (v.size() % 2) return v[mid];
    const double upper = v[mid];
    // What lies before mid is no larger than v[mid]: for {4, 1, 3, 2}, upper is 3, lower 2, the
    // median 2.5.
    const double lower = *std::max_element(v.begin(), v.begin() + mid);
    return (lower + upper) / 2;
}

double FrameStats::worst() const { return ms_.empty() ? 0 : *std::max_element(ms_.begin(), ms_.end()); }

std::string FrameStats::line() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "frames drawn: %zu, frame time median %.2f ms, worst %.2f ms", ms_.size(), median(),
                  worst());
    return buf;
}

}  // namespace backends::sdl
