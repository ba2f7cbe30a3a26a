#pragma once
// A contact relay: when a collider with the given tag touches this object, the scene-wired
// event is raised.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class TriggerCheck : public engine::Component {
public:
    std::string TagName;
    engine::Event onTrigger;

    void onTriggerEnter(engine::Collider& other) override;
};
