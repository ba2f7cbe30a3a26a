/*
 * Flattens a world's visible components into one list of draw items, back to front. The builder
 * first gathers sprite renderers and particle systems as light sort entries, sorts them, and only
 * then expands each into items. Canvas trees follow, walked depth first, and last the particle
 * systems flagged to lie above the interface. Items keep plain pointers to components, sprites and
 * text, so a list holds good only while those objects live and stay put.
 */
#include "engine/world/draw_list.hpp"

#include <algorithm>

#include "engine/erase/erase_mask.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/world.hpp"

namespace engine {

namespace {

void addSprite(DrawList& out, const SpriteRenderer& r) {
    DrawItem item;
    item.kind = DrawKind::Sprite;
    item.space = DrawSpace::World;
    item.source = &r;
    item.sprite = r.sprite;
    item.color = r.color;
    r.worldCorners(item.corners);
    item.z = r.transform().position().z;
    item.sortingOrder = r.sortingOrder;
    item.flipX = r.flipX;
    item.flipY = r.flipY;
    out.items.push_back(item);
}

void addParticles(DrawList& out, const ParticleSystem& ps, const Sprite* fallback) {
    // May still be null when neither the system nor the caller has a sprite; the items are added
    // all the same.
    const Sprite* sprite = ps.sprite ? ps.sprite : fallback;
    for (const Particle& p : ps.particles()) {
        DrawItem item;
        item.kind = DrawKind::Particle;
        item.space = DrawSpace::World;
        item.source = &ps;
        item.sprite = sprite;
        item.color = p.color;
        // The size is the full side of an axis-aligned square: size 2 at (5, 1) gives h = 1 and
        // corners (4, 0), (6, 0), (6, 2), (4, 2).
        const float h = p.size / 2;
        const Vec2 c = p.position.xy();
        item.corners[0] = {c.x - h, c.y - h};
        item.corners[1] = {c.x + h, c.y - h};
        item.corners[2] = {c.x + h, c.y + h};
        item.corners[3] = {c.x - h, c.y + h};
        item.z = p.position.z;
        item.sortingOrder = ps.sortingOrder;
        out.items.push_back(item);
    }
}

// A parent's items go in before its children's, and siblings keep their order, so later ones land
// on top. The whole tree shares the canvas's sorting order.
void addCanvasTree(DrawList& out, const GameObject& o, const UiFrame& frame, int canvasOrder) {
    for (auto& owned : o.components()) {
        const Component* c = owned.get();
        if (c->isDestroyed() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c)) {
            DrawItem item;
            item.kind = DrawKind::Image;
            item.space = DrawSpace::Canvas;
            item.source = img;
            item.sprite = img->sprite;
            item.color = img->color;
            frame.corners(item.corners);
            item.sortingOrder = canvasOrder;
            item.imageType = img->type;
            item.fillMethod = img->fillMethod;
            item.fillAmount = img->fillAmount;
            item.fillOrigin = img->fillOrigin;
            item.fillClockwise = img->fillClockwise;
            out.items.push_back(item);
        } else if (auto* txt = dynamic_cast<const Text*>(c)) {
            DrawItem item;
            item.kind = DrawKind::Text;
            item.space = DrawSpace::Canvas;
            item.source = txt;
            item.color = txt->color;
            frame.corners(item.corners);
            item.sortingOrder = canvasOrder;
            // Points at the component's own string, so a later change to the text shows through
            // the item.
            item.text = &txt->text;
            item.fontSize = txt->fontSize;
            item.alignment = txt->alignment;
            out.items.push_back(item);
        }
    }
    for (const GameObject* ch : o.transform().children()) {
        if (!ch->activeInHierarchy() || ch->isDestroyed()) continue;
        addCanvasTree(out, *ch, RectTransform::childFrame(frame, *ch), canvasOrder);
    }
}

}  // namespace

void buildDrawList(World& world, DrawList& out) {
    out.items.clear();
    out.scratch.clear();
    out.overlay.clear();
    uint32_t seq = 0;
    for (const Component* c : world.allComponents()) {
        // Counted before the skips, so it is the component's place in the world's list and no two
        // entries share one.
        ++seq;
        if (!c || c->isDestroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* r = dynamic_cast<const SpriteRenderer*>(c)) {
            out.scratch.push_back({r->sortingOrder, r->transform().position().z, seq, c});
        } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
            if (ps->particles().empty()) continue;
            if (ps->aboveInterface)
                out.overlay.push_back({ps->sortingOrder, ps->transform().position().z, seq, c});
            else
                out.scratch.push_back({ps->sortingOrder, ps->transform().position().z, seq, c});
        }
    }
    // With entries (order 1, z 9), (order 0, z 2) and (order 0, z 5), the result is z 5, z 2, then
    // order 1: depth matters only within one order. The sequence number settles full ties, which
    // std::sort alone would leave in no fixed order from frame to frame.
    const auto drawOrder = [](const DrawList::SortEntry& a, const DrawList::SortEntry& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;  // larger z is farther from the camera: drawn first
        return a.seq < b.seq;
    };
    std::sort(out.scratch.begin(), out.scratch.end(), drawOrder);
    const Sprite* particleSprite = nullptr;
    bool lookedUp = false;
    for (const auto& e : out.scratch) {
        if (auto* r = dynamic_cast<const SpriteRenderer*>(e.c)) {
            addSprite(out, *r);
            if (const EraseLayer* layer = r->gameObject().getComponent<EraseLayer>()) {
                const EraseLayer::Publication mask = layer->publish(world.time().frameCount);
                // addSprite has just pushed exactly one item, so the last one is this renderer's.
                DrawItem& item = out.items.back();
                item.mask = mask.cells;
                item.maskWidth = mask.width;
                item.maskHeight = mask.height;
                item.maskRevision = mask.revision;
                item.maskAllErased = mask.allErased;
                item.maskDirty[0] = mask.dirty.x0;
                item.maskDirty[1] = mask.dirty.y0;
                item.maskDirty[2] = mask.dirty.x1;
                item.maskDirty[3] = mask.dirty.y1;
            }
        } else {
            // A flag rather than a null test, so that a failed lookup is not repeated for every
            // system.
            if (!lookedUp) {
                particleSprite = world.assets().sprite("circle");
                lookedUp = true;
            }
            addParticles(out, static_cast<const ParticleSystem&>(*e.c), particleSprite);
        }
    }
    // Taken before the canvases are added: it marks where the first run of world items ends.
    // Overlay particles are in world space too, yet lie beyond this count.
    out.worldCount = out.items.size();
    for (const Canvas* canvas : world.ui().activeCanvases())
        addCanvasTree(out, canvas->gameObject(), UiFrame{}, canvas->sortingOrder);
    // Particles above the interface: world items after the canvases, in their own draw order.
    std::sort(out.overlay.begin(), out.overlay.end(), drawOrder);
    for (const auto& e : out.overlay) {
        if (!lookedUp) {
            particleSprite = world.assets().sprite("circle");
            lookedUp = true;
        }
        addParticles(out, static_cast<const ParticleSystem&>(*e.c), particleSprite);
    }
}

// The reference stays the same for each thread, so the next call on that thread, even for another
// world, overwrites the list.
const DrawList& buildDrawList(World& world) {
    thread_local DrawList list;
    buildDrawList(world, list);
    return list;
}

}  // namespace engine
