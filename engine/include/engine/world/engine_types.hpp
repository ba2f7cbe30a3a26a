#pragma once
// Registers every engine component with the reflection registry (idempotent). Each module adds
// its own types; the scene loader and the app call registerEngineTypes() once.
namespace engine {
class TypeRegistry;
void registerEngineTypes();
void registerPhysicsTypes(TypeRegistry& r);    // physics.cpp
void registerRenderTypes(TypeRegistry& r);     // render + ui
void registerAudioTypes(TypeRegistry& r);      // audio.cpp
void registerAnimationTypes(TypeRegistry& r);  // animation + particles
void registerEraseTypes(TypeRegistry& r);      // erase_mask_components.cpp
}  // namespace engine
