#pragma once
// Where a frame differs from the one before, for a front end that keeps its last picture and
// draws again only there. Each command has a box (the output pixels it may touch) and a
// signature (everything that decides its pixels, the front end's picture versions included); two
// frames' commands are compared in order, and the boxes of those that differ, old and new, make
// the region: a few disjoint rectangles, merged where they meet.
#include <cstdint>
#include <vector>

#include "backends/common/draw_data.hpp"

namespace backends {

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
    bool meets(const PixelRect& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    bool overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    PixelRect operator&(const PixelRect& o) const;
    PixelRect operator|(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// The output pixels a command may touch: its quad's or rectangle's bounds, grown by two pixels
// for filtering and rounding, cut at the view's box when the command is, and at the output.
PixelRect commandBox(const DrawData& data, const DrawCommand& command);

// A hash of a command's own fields (kind, clip, corners, polygon, colour, flips, rectangle, the
// label it names); the front end folds in its picture: the item's source, sprite, mask and
// their revisions, or the label's text.
uint64_t commandSignature(const DrawCommand& command);
// Folds `value` into the hash `h`.
uint64_t mixSignature(uint64_t h, uint64_t value);

class DirtyRegion {
public:
    // At most this many rectangles; more are merged into their bounds.
    static constexpr int kMaxRects = 8;

    void clear() { rects_.clear(); }
    // Adds a rectangle, merging every rectangle it meets (and what that merge meets).
    void add(PixelRect r);
    const std::vector<PixelRect>& rects() const { return rects_; }
    int64_t area() const;

private:
    std::vector<PixelRect> rects_;
};

// The frame's commands with their boxes and signatures, as a front end keeps them of the picture
// it shows.
struct ShownCommand {
    PixelRect box;
    uint64_t signature = 0;
};

// Adds to `region` what differs between `before` and `now`, command by command.
void diffFrames(const std::vector<ShownCommand>& before, const std::vector<ShownCommand>& now, DirtyRegion& region);

}  // namespace backends
