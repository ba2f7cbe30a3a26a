#pragma once
// Registers every room's components with the reflection registry (idempotent): each room declares
// its own registration beside its types, this calls them all. Every world does at its start;
// the app and the game's type lists call it before adding theirs.
namespace engine {
void registerEngineTypes();
}  // namespace engine
