#pragma once
// Builds scene objects from scene and prefab JSON (docs/scene-format.md).
//
// Loading happens in two steps so that a bad file never disturbs the running scene:
//   prepare  reads the document, expands prefab instances, applies overrides and checks every
//            key, type name and field name; nothing in the world changes;
//   build    creates the objects dormant inside a load batch, applies the fields (references
//            resolve because every object exists by then) and, only when all of that worked,
//            lets the caller swap scenes before awake/onEnable run in scene order.
// Any failure throws SceneLoadError with one message naming the file and the place, e.g.
//   scenes/Sample.json: object "spot" component "BoxCollider" field "size": expected [x, y], got "big"
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class WorldCore;
class GameObject;
class Transform;
using json = nlohmann::json;

struct SceneLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses JSON text (parseJsonDocument); any failure becomes "<file>: line L, column C: <reason>".
json parseJsonText(std::string_view text, const std::string& file);
// Reads and parses a file; `file` is the name used in messages (e.g. "scenes/Sample.json").
json readJsonFile(const std::string& path, const std::string& file);

// A document checked and expanded, ready to build (possibly frames later, as async loads do).
class ScenePlan {
public:
    ~ScenePlan();
    const std::string& file() const;
    // The scene's "name" (scene documents) or the root object's name (prefab documents).
    const std::string& name() const;
    // Objects the plan will create, children included.
    size_t objectCount() const;

    struct Data;
    explicit ScenePlan(std::unique_ptr<Data> d);
    const Data& data() const { return *d_; }

private:
    std::unique_ptr<Data> d_;
};

class SceneLoader {
public:
    // A scene document {"name", "objects": [...]}. `file` is relative to the assets root and
    // names the document in messages.
    static std::shared_ptr<const ScenePlan> prepareScene(WorldCore& world, const json& scene, const std::string& file);
    // One root object in the prefab format; its inner objects get ids "<rootId>/<innerId>".
    static std::shared_ptr<const ScenePlan> preparePrefab(WorldCore& world, const json& prefabObject,
                                                          const std::string& file);

    // Creates the plan's objects under `parent` (null: as roots) inside a load batch and applies
    // their fields. When everything succeeded, `beforeActivation` runs (the scene manager unloads
    // the previous scene there), then the batch ends and the new objects awake and enable in
    // scene order. On failure the new objects are removed before they ever awoke, the batch is
    // closed and SceneLoadError is thrown. Returns the created root objects.
    static std::vector<GameObject*> build(WorldCore& world, const ScenePlan& plan, Transform* parent = nullptr,
                                          const std::function<void()>& beforeActivation = {});

    // Runtime instantiation of a prefab object (the JSON of a prefab file, e.g. loaded through
    // world.service<Resources>()): created, awoken and enabled at once under `parent`. Throws
    // SceneLoadError; `file` names the source in messages.
    static GameObject* instantiate(WorldCore& world, const json& prefabObject, Transform* parent = nullptr,
                                   const std::string& file = "<prefab>");
    // The prefab file `<assetsRoot>/prefabs/<name>.json`.
    static GameObject* instantiatePrefab(WorldCore& world, std::string_view name, Transform* parent = nullptr);
    // The resource `<assetsRoot>/Resources/<path>.json` (world.service<Resources>()), e.g. a runtime panel.
    static GameObject* instantiateResource(WorldCore& world, std::string_view path, Transform* parent = nullptr);
    // As instantiate, but a failure logs one error line and answers null.
    static GameObject* tryInstantiate(WorldCore& world, const json& prefabObject, Transform* parent = nullptr,
                                      const std::string& file = "<prefab>") noexcept;

private:
    static std::shared_ptr<const ScenePlan> prepareSceneUnguarded(WorldCore& world, const json& scene,
                                                                  const std::string& file);
    static std::shared_ptr<const ScenePlan> preparePrefabUnguarded(WorldCore& world, const json& prefabDoc,
                                                                   const std::string& file);
};

}  // namespace engine
