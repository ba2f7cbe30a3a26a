#pragma once
// Erase-mask surfaces: rub-to-clean and paint-in layers.
//
// An EraseLayer (the "card") sits on an object with a SpriteRenderer whose sprite is the dirt or
// the paint. It keeps a CPU coverage mask over the picture (256-512 cells on the long side): a
// cell is 0 while the picture shows there and 255 once it is erased, with values in between along
// the soft edge of a stamp (drawn as partly erased, counted as erased from the half up). Only the
// cells where the sprite is opaque count towards progress; they are counted once, when the mask
// is built.
//
// An EraseSurface (the "manager") drives one layer: while both its input flag and the layer's are
// on, strokes follow the pointer as long as it is down (stamps clip to the layer, so a stroke
// erases wherever it passes over it). A surface worked with a tool lists its tools instead: an
// EraseTool marks the working end of a tool as drawn (a razor's blade, a pen's nib, a sponge's
// face), and while one of them is held the strokes follow that point, wherever on the tool the
// finger holds it; a bare finger then erases nothing. Stamps fall every quarter of the brush
// diameter along the path, the distance left over at the end of a frame carried into the next,
// so a fast swipe leaves no gap; lifting the finger (or letting go of the tool) stamps where it
// left. A press the user interface took is no
// stroke, and a hidden layer is not rubbed. In Erase mode strokes erase, in Restore mode they
// paint the picture back. The progress event (erased fraction 0..1) goes out from the surface's
// update once per frame in which the mask changed (a change made later in a frame, such as a
// fill from a routine, is reported in the next one); the state a layer starts in is not reported.
//
// Progress is kept incrementally: every stamp adjusts one counter by the counted cells it flips,
// so a stamp costs O(brush area) and a progress report O(1); fill and clear set the counter
// directly. Backends draw the sprite through the mask and re-upload only the changed rectangle
// (DrawItem::mask*, draw_list.hpp).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/enum_names.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {
class TypeRegistry;
}

namespace engine {

class Sprite;
class SpriteRenderer;

enum class EraseMode { Erase, Restore };
template <>
struct EnumNames<EraseMode> {
    static constexpr const char* names[] = {"Erase", "Restore"};
};

// A rectangle of mask cells, half-open: [x0, x1) x [y0, y1). Empty when x0 >= x1 or y0 >= y1.
struct MaskRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int width() const { return empty() ? 0 : x1 - x0; }
    int height() const { return empty() ? 0 : y1 - y0; }
    void unite(const MaskRect& o);
    bool operator==(const MaskRect&) const = default;
};

// Where one row of a stamp reaches: cells [xa, xb] are under the brush and its soft edge, and
// [ia, ib] of them (empty when ia > ib) its solid middle, at least half the edge inside the
// outline; xa > xb when the row is not reached.
struct StampRowReach {
    int xa, xb, ia, ib;
};

// The coverage mask itself: cells, which of them count, the erased counter and the changed
// rectangle. No world, no components: layers own one, benchmarks and tests drive one directly.
// Cells are in picture space, row 0 at the top (like Sprite::rgba), cell (x, y) centred at
// (x + 0.5, y + 0.5).
class CoverageMask {
public:
    static constexpr uint8_t kCovered = 0;
    static constexpr uint8_t kErased = 255;
    // A cell holds how far it is erased, 0..255 (a stamp's soft edge leaves values in between);
    // it counts as erased from kHalf up.
    static constexpr uint8_t kHalf = 128;
    // Width, in cells, of the antialiased ramp at a stamp's edge.
    static constexpr float kSoftEdgeCells = 2.0f;

    // Fresh mask: every cell covered and counted.
    void reset(int width, int height);
    // Counts only the cells whose centre falls on a sprite pixel with alpha >= minAlpha (a null
    // sprite or one without pixels is opaque everywhere). When no cell is opaque every cell
    // counts instead, so progress still means something; the answer is then false.
    bool countOpaque(const Sprite* sprite, uint8_t minAlpha);
    void countAll();

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return cells_.empty(); }
    const uint8_t* cells() const { return cells_.data(); }
    uint8_t at(int x, int y) const { return cells_[static_cast<size_t>(y) * width_ + x]; }
    bool erased(int x, int y) const { return at(x, y) >= kHalf; }
    bool counted(int x, int y) const { return counted_[static_cast<size_t>(y) * width_ + x] != 0; }
    // Every cell fully erased (filled and not stamped since): the layer shows nothing at all.
    bool allErased() const { return !cells_.empty() && uniform_ == Uniform::AllErased; }

    // Stamps an axis-aligned elliptic brush centred at (cx, cy) with radii (rx, ry), all in cells:
    // every cell whose centre lies inside comes to count as erased (Erase) or covered (Restore).
    // The outline is soft: over a ramp `softEdge` cells wide centred on it, cells are erased in
    // part (0.5 on the outline itself), and a stamp only ever moves a cell towards its mode, so
    // overlapping stamps keep the most erased (or most restored) value. The cost is the brush's
    // area. Answers whether any cell changed.
    bool stamp(float cx, float cy, float rx, float ry, EraseMode mode, float softEdge = kSoftEdgeCells);
    // Every cell erased / covered at once. Answer whether anything changed.
    bool fill();
    bool clear();

    // Counted cells that are erased, and all counted cells.
    int erasedCount() const { return erased_; }
    int countedCount() const { return countedTotal_; }
    // Erased fraction of the counted cells, 0..1, in O(1).
    float progress() const { return countedTotal_ > 0 ? static_cast<float>(erased_) / countedTotal_ : 0.0f; }
    // Counts the erased counted cells by visiting every cell (checks, and the benchmark baseline).
    int recount() const;

    // Bumped on every change.
    uint64_t revision() const { return revision_; }
    // Cells changed since the last takeDirty(), which empties it.
    const MaskRect& dirty() const { return dirty_; }
    MaskRect takeDirty();

    // How much a stamp's rim erases a cell, from the cell centre's squared distance to the
    // brush centre in brush radii: for every level 1..255 the largest such distance that gets at
    // least that level under the edge's ramp (worked out once per ramp, exactly as the ramp's
    // formula rounds), looked up through buckets of distance in place of a square root per cell.
    struct RimProfile {
        static constexpr int kBuckets = 1024;
        float amountPerQ = -1;   // the ramp it was built for (0: a hard edge; -1: not built)
        float uLo = 0, uHi = 0;  // at or below uLo a cell gets 255, above uHi nothing
        float invBucket = 0;
        float threshold[256];     // [k]: largest distance that gets k or more; [0] = infinity
        uint8_t start[kBuckets];  // no lower than the level of any distance in the bucket
        void build(float amountPerQ);
        uint8_t amount(float u) const {
            if (!(u <= uHi)) return 0;
            const float f = (u - uLo) * invBucket;
            const int b = !(f > 0) ? 0 : f >= kBuckets - 1 ? kBuckets - 1 : static_cast<int>(f);
            int level = start[b];
            level -= u > threshold[level];
            while (u > threshold[level]) --level;
            return static_cast<uint8_t>(level);
        }
    };
    // The amount the ramp's formula gives (the reference the profile reproduces).
    static uint8_t rimAmountByFormula(float u, float amountPerQ);

private:
    enum class Uniform { Mixed, AllErased, AllCovered };
    void changed(const MaskRect& r);
    template <bool Erase, bool Soft>
    bool stampAs(float cx, float cy, float rx, float ry, float edge);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> cells_;
    std::vector<uint8_t> counted_;  // 0xFF where the cell counts, 0 elsewhere
    int countedTotal_ = 0;
    int erased_ = 0;
    uint64_t revision_ = 0;
    MaskRect dirty_;
    Uniform uniform_ = Uniform::AllCovered;
    RimProfile rim_;
    // Stamp scratch: where each row is reached, each row's and each column's squared distance
    // from the brush centre in radii (the columns with a margin either side).
    static constexpr int kColumnMargin = 16;
    std::vector<StampRowReach> rowReaches_;
    std::vector<float> rowT_;
    std::vector<float> columnDx2_;
};

// The card: the masked picture. Needs a SpriteRenderer on the same object (without one it
// masks a 1x1 unit square, everywhere opaque, and says so once in the log).
class EraseLayer : public Component {
public:
    // Lets the player rub this layer (the surface's flag must be on too).
    bool inputEnabled = true;
    // Cells on the long side of the picture, 256..512.
    int maskResolution = 256;
    // Sprite alpha (0..1) from which a cell counts as opaque.
    float opaqueAlpha = 0.5f;
    // Start with the whole layer erased (a paint-in layer that starts unseen).
    bool startErased = false;

    void awake() override;

    // Marks the whole mask erased / not erased at once.
    void FillInstantly();
    void ClearInstantly();
    void SetInputEnabled(bool on) { inputEnabled = on; }

    // The mask, built on first use from the renderer's sprite.
    const CoverageMask& mask() const;
    float progress() const { return mask().progress(); }

    // Where a world point falls on the mask, in cells (may lie outside it), and the brush radii
    // in cells for a world radius, at the layer's current transform.
    struct Mapping {
        Affine worldToLocal;
        float worldZ = 0;                    // the layer's depth, where pointer points are taken
        float left = 0, top = 0;             // local x of the picture's left edge, local y of its top
        float cellsPerX = 0, cellsPerY = 0;  // cells per local unit, signed by the flips
        float radiusX = 0, radiusY = 0;      // cells per world unit of brush radius
        bool valid = false;                  // false for a degenerate (zero) scale
        Vec2 toCell(Vec2 world) const;
    };
    Mapping mapping() const;
    // Stamps the brush at a world point; answers whether the mask changed.
    bool stampWorld(const Mapping& m, Vec2 worldPoint, float worldRadius, EraseMode mode);

    // What the draw list shows of the mask this frame. The changed rectangle is handed over once
    // per frame: a backend that drew revision r - 1 re-uploads only `dirty` for revision r, any
    // other gap means a full upload.
    struct Publication {
        const uint8_t* cells = nullptr;
        int width = 0;
        int height = 0;
        MaskRect dirty;
        uint32_t revision = 0;
        bool allErased = false;  // every cell erased: nothing of the layer shows
    };
    Publication publish(int64_t frame) const;

private:
    CoverageMask& maskMut() const;
    void build() const;

    mutable CoverageMask mask_;
    mutable bool built_ = false;
    mutable const SpriteRenderer* renderer_ = nullptr;
    // Publication to the draw list (see publish).
    mutable int64_t publishedFrame_ = -1;
    mutable uint32_t publishedRevision_ = 0;
    mutable MaskRect published_;
};

// A tool that erases or paints: where on it the work is done. Whatever drags the tool says when
// the player holds it (the drag component, tests); the surfaces that list the tool stroke at its
// working end while it is held.
class EraseTool : public Component {
public:
    // The working end in the tool's local space (its blade, nib, bristles or face), in world
    // units at scale 1 around the object's position; it turns and grows with the tool.
    Vec2 workingEnd{0, 0};

    void onDisable() override { held_ = false; }

    void setHeld(bool on) { held_ = on; }
    // Held by the player and able to work (active, enabled, not destroyed).
    bool working() const;
    // The working end in the world, at the tool's current transform.
    Vec2 workingEndWorld() const;

private:
    bool held_ = false;
};

// The manager: input flag, mode, brush, strokes from the pointer or a tool, progress event.
class EraseSurface : public Component {
public:
    // The card it drives; when left unset, the first EraseLayer on this object or below it.
    EraseLayer* layer = nullptr;
    // The tools this layer is worked with. When any is listed, strokes follow the working end of
    // the one held and the pointer alone strokes nothing; when none is, the finger rubs.
    std::vector<EraseTool*> tools;
    // Lets the player rub (the layer's flag must be on too). Callers switch it off to stop.
    bool inputEnabled = true;
    EraseMode mode = EraseMode::Erase;
    // Brush radius in world units.
    float brushRadius = 0.3f;

    void awake() override;
    void update() override;
    void onDisable() override;

    // Progress listeners get the erased fraction 0..1. Safe to add or remove from inside one.
    int addProgressListener(std::function<void(float)> f);
    void removeProgressListener(int id);
    float progress() const { return layer ? layer->progress() : 0.0f; }

    void FillInstantly();
    void ClearInstantly();
    void SetInputEnabled(bool on) { inputEnabled = on; }
    bool canErase() const;

    // The game's word on whether the player may rub at all right now (a paused or ended level:
    // nothing is cleaned or counted then). While it answers false no pointer stroke stamps, and a
    // stroke in progress ends without stamping; once it answers true again a finger still down
    // starts a fresh stroke where it is. Process-wide, set once by the game; unset: always open.
    static void setPlayerInputGate(std::function<bool()> gate);
    static bool playerInputOpen();

    // The stroke the pointer drives, callable directly (tools, tests): the first point stamps,
    // later points stamp along the path from the previous one; the end stamps where the finger
    // was lifted, so the stroke reaches it.
    void strokeTo(Vec2 worldPoint);
    void endStroke();
    bool stroking() const { return stroking_; }

    // The most stamps one pointer move makes; past it they spread evenly over the move.
    static constexpr int kMaxStampsPerMove = 4096;

private:
    void report();
    // Strokes from the listed tools (update, when there are any).
    void strokeFromTools(bool open);
    const EraseTool* heldTool() const;
    bool clipToMask(const EraseLayer::Mapping& m, Vec2 a, Vec2 b, double dist, double& lo, double& hi, double first,
                    double spacing) const;

    struct Listener {
        int id;
        std::function<void(float)> f;
    };
    std::vector<Listener> listeners_;
    std::vector<Listener> added_;  // added during a report, joined after it
    int nextId_ = 1;
    bool reporting_ = false;
    bool removedDuringReport_ = false;
    uint64_t reportedRevision_ = 0;

    bool stroking_ = false;
    ObjectRef strokeTool_;               // the tool the stroke in progress follows, if any
    std::vector<EraseTool*> toolsSeen_;  // `tools` as toolRefs_ was taken from it
    std::vector<ObjectRef> toolRefs_;    // the listed tools' objects, so a destroyed one is skipped
    Vec2 last_{};
    float carried_ = 0;  // path length since the last stamp
};

void registerEraseTypes(TypeRegistry& r);

}  // namespace engine
