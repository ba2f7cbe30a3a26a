#pragma once
// An oil spot on the legs: the oil tool (tag "Cream") shows the spot's oil and counts it once
// through LegSpaManager::instance. The spot object carries a sprite renderer (off until oiled)
// and a 2D box collider.
#include "engine/core/component.hpp"

class LegOil : public engine::Component {
public:
    void onTriggerEnter(engine::Collider& other) override;
};
