#pragma once
// Marks a scene object as something the sorting board's dragger may pick up. It has no members:
// the dragger only asks whether an object carries one.
class IDraggable {
public:
    virtual ~IDraggable() = default;
};
