/*
 * Packs rectangles into rows on square pages, trying pages in order and opening another only when
 * none has room. Placing takes width from a gap or from a row's untouched end, and releasing hands
 * it back to the same row, found by the slot's position. Rows keep their height and pages stay,
 * even when emptied, until everything is cleared.
 */
#include "backends/common/atlas_packer.hpp"

#include <algorithm>

namespace backends {

bool AtlasPacker::placeOn(Page& page, int w, int h, Slot& out) {
    // The lowest row that takes it wastes the least height.
    Shelf* best = nullptr;
    // Index of the gap to use in the chosen row, or -1 to append at its end.
    int bestGap = -1;
    for (Shelf& s : page.shelves) {
        // On equal heights the earlier row wins.
        if (s.h < h || (best && s.h >= best->h)) continue;
        int gap = -1;
        for (size_t i = 0; i < s.gaps.size(); ++i)
            if (s.gaps[i].w >= w && (gap < 0 || s.gaps[i].w < s.gaps[static_cast<size_t>(gap)].w))
                gap = static_cast<int>(i);
        // A gap that fits is preferred, so a row whose end is full can still qualify.
        if (gap < 0 && s.end + w > size_) continue;
        best = &s;
        bestGap = gap;
    }
    // Rounds up to a multiple of 8, capped at the page: h 13 gives a 16-pixel row.
    const int rowH = std::min(size_, (h + 7) / 8 * 8);
    // A row more than twice as tall as needed is taken only when no new row fits.
    if (best && best->h > 2 * rowH && page.nextY + rowH <= size_) best = nullptr;
    if (!best) {
        if (page.nextY + rowH > size_) return false;
        page.shelves.push_back(Shelf{page.nextY, rowH, 0, {}});
        page.nextY += rowH;
        best = &page.shelves.back();
        bestGap = -1;
    }
    out.y = best->y;
    out.w = w;
    out.h = h;
    if (bestGap >= 0) {
        // The rectangle takes the gap's left part; the rest stays a gap.
        Gap& g = best->gaps[static_cast<size_t>(bestGap)];
        out.x = g.x;
        g.x += w;
        g.w -= w;
        if (g.w == 0) best->gaps.erase(best->gaps.begin() + bestGap);
    } else {
        out.x = best->end;
        best->end += w;
    }
    return true;
}

bool AtlasPacker::place(int w, int h, Slot& out) {
    out = Slot{};
    if (w <= 0 || h <= 0 || w > size_ || h > size_) return false;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (placeOn(pages_[i], w, h, out)) {
            out.page = static_cast<int>(i);
            return true;
        }
    }
    if (static_cast<int>(pages_.size()) >= maxPages_) return false;
    pages_.emplace_back();
    if (!placeOn(pages_.back(), w, h, out)) {
        pages_.pop_back();
        out = Slot{};
        return false;
    }
    out.page = static_cast<int>(pages_.size()) - 1;
    return true;
}

void AtlasPacker::release(const Slot& slot) {
    if (slot.page < 0 || slot.page >= static_cast<int>(pages_.size())) return;
    Page& page = pages_[static_cast<size_t>(slot.page)];
    for (Shelf& s : page.shelves) {
        // Rows never overlap, so y alone identifies one.
        if (s.y != slot.y || slot.h > s.h) continue;
        if (slot.x + slot.w == s.end) {
            s.end = slot.x;
        } else {
            s.gaps.push_back(Gap{slot.x, slot.w});
        }
        // Gaps that now touch each other or the row's untouched end become one.
        std::sort(s.gaps.begin(), s.gaps.end(), [](const Gap& a, const Gap& b) { return a.x < b.x; });
        std::vector<Gap> merged;
        for (const Gap& g : s.gaps) {
            if (!merged.empty() && merged.back().x + merged.back().w == g.x)
                merged.back().w += g.w;
            else
                merged.push_back(g);
        }
        // With the end at 30, a gap at 10 of width 20 moves the end back to 10.
        while (!merged.empty() && merged.back().x + merged.back().w == s.end) {
            s.end = merged.back().x;
            merged.pop_back();
        }
        s.gaps = std::move(merged);
        return;
    }
}

}  // namespace backends
