#pragma once
// Frame times of a run, for the line the window logs on exit.
#include <cstddef>
#include <string>
#include <vector>

namespace backends::sdl {

class FrameStats {
public:
    FrameStats() { ms_.reserve(1 << 16); }
    void add(double milliseconds) { ms_.push_back(milliseconds); }
    size_t frames() const { return ms_.size(); }
    // Every frame's time, in the order they came.
    const std::vector<double>& samples() const { return ms_; }
    // 0 without frames.
    double median() const;
    double worst() const;
    // "frames drawn: 1234, frame time median 1.84 ms, worst 9.12 ms".
    std::string line() const;

private:
    std::vector<double> ms_;
};

}  // namespace backends::sdl
