#pragma once
// Places rectangles on square texture pages so many small pictures share one texture and a
// frame draws in a few batches. Shelves: each rectangle goes on a row at least as tall as it
// (rows are made in steps of 8 pixels, so pictures of similar heights share them); a released
// rectangle leaves a gap on its row that a later one as narrow and as low takes. Nothing is
// ever moved, so a placed rectangle keeps its place until it is released.
#include <vector>

namespace backends {

class AtlasPacker {
public:
    struct Slot {
        int page = -1;  // -1: not placed
        int x = 0, y = 0, w = 0, h = 0;
    };

    // Pages of `pageSize` x `pageSize` pixels, at most `maxPages` of them.
    AtlasPacker(int pageSize, int maxPages) : size_(pageSize), maxPages_(maxPages) {}

    // A place for a w x h rectangle: on an existing page if one has room, else on a new page
    // while fewer than maxPages exist. False (and `out` unplaced) when none is left or the
    // rectangle is larger than a page.
    bool place(int w, int h, Slot& out);
    // Gives a placed rectangle's room back (an unplaced slot is ignored).
    void release(const Slot& slot);
    // Forgets every page and placement.
    void clear() { pages_.clear(); }

    int pageCount() const { return static_cast<int>(pages_.size()); }
    int pageSize() const { return size_; }

private:
    struct Gap {
        int x, w;
    };
    struct Shelf {
        int y = 0, h = 0;
        int end = 0;  // x where the untouched part of the row begins
        std::vector<Gap> gaps;
    };
    struct Page {
        int nextY = 0;
        std::vector<Shelf> shelves;
    };
    bool placeOn(Page& page, int w, int h, Slot& out);

    int size_;
    int maxPages_;
    std::vector<Page> pages_;
};

}  // namespace backends
