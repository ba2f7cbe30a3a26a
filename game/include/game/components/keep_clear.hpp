#pragma once
// Where a thing the player let go comes to rest. A tool or a sorting item let go where a banner
// can be, or under the level's buttons and labels (hint, skip, pause, the level number), would be
// out of reach or out of sight: it slides back into the open. Shared by DragControl and the
// sorting board's Draggable.
#include "engine/core/math.hpp"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace tools {

// An axis-aligned rectangle in world units.
struct WorldBox {
    engine::Vec2 min{}, max{};
    bool empty() const { return !(max.x > min.x) || !(max.y > min.y); }
    // Interiors meet: boxes that only share an edge do not.
    bool overlaps(const WorldBox& o) const {
        return !empty() && !o.empty() && min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    WorldBox moved(engine::Vec2 d) const { return {min + d, max + d}; }
};

// The world bounds of `o`'s enabled box colliders as they will be once it has settled where it
// lies now: turned by `turnDegrees` and scaled by `scale` about its position. Empty when it has
// none.
WorldBox restGrabBounds(const engine::GameObject& o, float scale, float turnDegrees);

// Bounds an object's position is kept inside, world units.
struct PlayArea {
    float minX, maxX, minY, maxY;
};

// Where an object at `position` whose grab bounds at rest are `grab` (empty: its position alone)
// comes to rest: first out of the strip a banner can take (straight through its inner edge),
// then, if its grab bounds still meet something the user interface draws over the world, along
// whichever way towards the middle of the screen (across first, then up or down) frees them
// soonest. Stays inside `area`; keeps the place out of the strip when nothing is free. While the
// level is halted a panel covers the screen and `position` is answered.
engine::Vec3 clearRestPosition(engine::World& w, engine::Vec3 position, const WorldBox& grab, const PlayArea& area);

// Moves `o` to the answer of clearRestPosition with a short slide; false when it is already
// there.
bool slideClear(engine::World& w, engine::GameObject& o, const WorldBox& grab, const PlayArea& area);

}  // namespace tools
