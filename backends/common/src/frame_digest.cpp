/*
 * Runs one hash over the frame's inputs, before any drawing work, so a front end can compare it
 * with the last frame's value and skip the rest. frameDigest feeds a Digest in a fixed order, and
 * that order is part of the result. Whatever newly affects the picture has to be added here, or
 * its changes will go unnoticed.
 */
#include "backends/common/frame_digest.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "engine/input/gui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/draw_list.hpp"
#include "engine/world/world.hpp"

namespace backends {

namespace {

// FNV-1a over the bytes of plain values.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        // Raw bytes are hashed, so a pointer counts by its address and not by what it points to.
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        // The length goes first so that "ab", "c" and "a", "bc" hash differently.
        add(s.size());
        bytes(s.data(), s.size());
    }
};

// A toast's fade in the steps the picture can show.
uint8_t fadeStep(double remaining) {
    // Above 0.3 seconds this stays at 255, so a steady toast leaves the digest alone; at 0.15 it
    // is 128.
    return static_cast<uint8_t>(std::lround(std::clamp(remaining / 0.3, 0.0, 1.0) * 255.0));
}

}  // namespace

uint64_t frameDigest(engine::World& world, const engine::DrawList& list, int outW, int outH, uint64_t extra) {
    Digest d;
    d.add(outW);
    d.add(outH);
    d.add(extra);
    const engine::Camera& cam = world.camera();
    d.add(cam.position);
    d.add(cam.screenSize());
    d.add(cam.orthographicSize);
    d.add(cam.backgroundColor);
    d.add(list.items.size());
    for (const engine::DrawItem& item : list.items) {
        d.add(item.kind);
        d.add(item.source);
        d.add(item.sprite);
        if (item.sprite) {
            // Pixels edited in place leave the sprite's address unchanged; the revision shows the
            // edit.
            d.add(item.sprite->revision);
            d.add(item.sprite->width);
        }
        d.add(item.color);
        d.add(item.corners);
        d.add(item.flipX);
        d.add(item.flipY);
        d.add(item.imageType);
        d.add(item.fillMethod);
        d.add(item.fillAmount);
        d.add(item.fillOrigin);
        d.add(item.fillClockwise);
        if (item.text) d.add(*item.text);
        d.add(item.fontSize);
        d.add(item.alignment);
        d.add(item.mask);
        d.add(item.maskRevision);
    }
    for (const engine::GuiItem& g : world.gui().items()) {
        d.add(g.rect);
        d.add(g.color);
        d.add(g.label);
    }
    for (const auto& t : world.host().visibleToasts()) {
        d.add(t.id);
        d.add(t.text);
        d.add(fadeStep(t.remaining));
    }
    return d.h;
}

}  // namespace backends
