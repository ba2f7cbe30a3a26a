/*
 * Maps a sorting order to the band whose range contains it, and spells it as the band's name, plus
 * "+3" for three steps above its base.
 */
#include "engine/input/canvas_order.hpp"

namespace engine::canvas_order {

const Band* bandOf(int order) {
    for (const Band& b : kBands)
        if (order >= b.order && order < b.order + kBandSteps) return &b;
    return nullptr;
}

std::string name(int order) {
    const Band* b = bandOf(order);
    if (!b) return "";
    return order == b->order ? std::string(b->name) : std::string(b->name) + "+" + std::to_string(order - b->order);
}

}  // namespace engine::canvas_order
