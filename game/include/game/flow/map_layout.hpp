#pragma once
// Lays out the level map: the active children of this object (the level slots) are placed in
// rows of `columns` cells from the top in sibling order, each row running the other way from the
// one above when `snake` is set, and the content's height is fitted to the rows. Sibling order
// is what the map's reorderer changes, so the layout follows it on the next frame.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

class MapLayout : public engine::Component {
public:
    int columns = 3;
    engine::Vec2 cellSize{320, 400};
    float paddingTop = 60;
    float paddingBottom = 200;
    bool snake = true;

    void start() override { Layout(); }
    void update() override { Layout(); }
    void Layout();
};
