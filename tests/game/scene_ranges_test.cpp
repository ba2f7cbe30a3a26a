// Every number a scene gives a component field has a range, declared where the field is
// registered: a value outside it is refused with the file, the object and the field named, and
// the game plays with any value inside it. Values the loader used to take could never finish a
// level (a brush radius of 1e-30) or were undefined behaviour (a particle rate of 1e38 or a
// count of INT_MIN, counted down).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

void registerEverything() {
    engine::setLogToStderr(false);
    engine::registerEngineTypes();
    engine::registerSampleTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();
    clients::sandbox::RegisterConsentTypes();
}

std::string loadError(engine::World& world, const json& scene, const std::string& file = "scenes/Range.json") {
    try {
        world.scenes().loadNow(scene, file);
    } catch (const engine::SceneLoadError& e) {
        return e.what();
    }
    return "";
}

json oneComponent(const std::string& type, const json& fields) {
    json c = fields;
    c["type"] = type;
    return {{"name", "Range"}, {"objects", json::array({{{"id", "thing"}, {"components", json::array({c})}}})}};
}

engine::WorldOptions options() { return {.temporaryStore = true, .coverageOnlySprites = true}; }

TEST(SceneNumberRanges, ValuesOutsideAFieldsRangeAreRefusedNamingTheFileObjectAndField) {
    registerEverything();
    engine::World world(options());
    struct Case {
        const char* type;
        json fields;
        const char* message;  // after "scenes/Range.json: object \"thing\" component \"<type>\" "
    };
    const Case cases[] = {
        // Explicit ranges, where a value decides whether the game can go on.
        {"EraseSurface",
         {{"brushRadius", 1e-30}},
         "field \"brushRadius\": expected a number from 0.01 to 10, got 1e-30"},
        {"EraseSurface", {{"brushRadius", 0}}, "field \"brushRadius\": expected a number from 0.01 to 10, got 0"},
        {"ParticleSystem",
         {{"rateOverTime", 1e38}},
         "field \"rateOverTime\": expected a number from 0 to 10000, got 1e+38"},
        {"ParticleSystem",
         {{"color", json::array({1, 1, 2, 1})}},
         "field \"color\": \"b\": expected a number from 0 to 1, got 2"},
        {"SampleSpinner",
         {{"pulseSeconds", 1e-30}},
         "field \"pulseSeconds\": expected 0 or a number at least 1e-06 from it either way, got 1e-30"},
        {"KitchenManager",
         {{"brushNo", -2147483648LL}},
         "field \"brushNo\": expected a whole number from 1 to 1000, got -2147483648"},
        {"ToiletCleaningManager", {{"brushNo", 0}}, "field \"brushNo\": expected a whole number from 1 to 1000, got 0"},
        {"EraseLayer",
         {{"maskResolution", 1000000}},
         "field \"maskResolution\": expected a whole number from 1 to 4096, got 1000000"},
        // The default ranges of the types.
        {"SpriteRenderer",
         {{"sortingOrder", 1e7}},
         "field \"sortingOrder\": expected a whole number from -32768 to 32767, got 10000000"},
        {"BoxCollider",
         {{"size", json::array({1, 1e7})}},
         "field \"size\": \"y\": expected a number from -1000000 to 1000000, got 10000000"},
        {"BoxCollider",
         {{"offset", json::array({1e-9, 0})}},
         "field \"offset\": \"x\": expected 0 or a number at least 1e-06 from it either way, got 1e-09"},
        {"LevelOrder",
         {{"sequence", json::array({0, 1, -5000000})}},
         "field \"sequence\": [2]: expected a whole number from -1000000 to 1000000, got -5000000"},
        {"Animator", {{"speed", -3e6}}, "field \"speed\": expected a number from -1000000 to 1000000, got -3000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(loadError(world, oneComponent(c.type, c.fields)),
                  std::string("scenes/Range.json: object \"thing\" component \"") + c.type + "\" " + c.message);
    }
    // An object's transform and a wired call's argument are numbers of the scene too.
    EXPECT_EQ(
        loadError(world, {{"objects", json::array({{{"id", "o"}, {"position", json::array({0, 2e6})}}})}}),
        "scenes/Range.json: object \"o\" field \"position\": \"y\": expected a number from -1000000 to 1000000, got "
        "2000000");
    EXPECT_EQ(loadError(world, {{"objects", json::array({{{"id", "o"}, {"scale", 1e-20}}})}}),
              "scenes/Range.json: object \"o\" field \"scale\": \"x\": expected 0 or a number at least 1e-06 from it "
              "either way, got 1e-20");
    EXPECT_EQ(
        loadError(world,
                  {{"objects",
                    json::array({{{"id", "spot"}, {"components", json::array({{{"type", "SampleSpot"}}})}},
                                 {{"id", "b"},
                                  {"components", json::array({{{"type", "RectTransform"}},
                                                              {{"type", "Button"},
                                                               {"onClick", json::array({{{"target", "@spot"},
                                                                                         {"method", "Bump"},
                                                                                         {"arg", 1e9}}})}}})}}})}}),
        "scenes/Range.json: object \"b\" component \"Button\" field \"onClick\": call [0]: \"arg\": expected a "
        "number from -1000000 to 1000000, got 1000000000");
}

// The shipped scenes and prefabs, each as a scene document.
std::vector<std::pair<std::string, json>> shippedDocuments() {
    std::vector<std::pair<std::string, json>> out;
    const fs::path assets = fs::path(SPOTLESS_ASSETS_DIR);
    for (const char* folder : {"scenes", "prefabs"}) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(assets / folder))
            if (e.path().extension() == ".json") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f);
            json doc = json::parse(in);
            if (std::string(folder) == "prefabs") doc = {{"name", f.stem().string()}, {"objects", json::array({doc})}};
            out.emplace_back(std::string(folder) + "/" + f.filename().string(), std::move(doc));
        }
    }
    return out;
}

// The first component of `type` in the document's objects (children included).
json* findComponent(json& objects, const std::string& type) {
    for (auto& o : objects) {
        if (!o.is_object()) continue;
        if (auto it = o.find("components"); it != o.end())
            for (auto& c : *it)
                if (c.value("type", "") == type) return &c;
        if (auto it = o.find("children"); it != o.end())
            if (json* c = findComponent(*it, type)) return c;
    }
    return nullptr;
}

// Every number of `shape` replaced by `v`; an empty list gets one element of `element`'s shape.
json withNumbers(const json& shape, double v, bool whole, const json& element = 0) {
    if (shape.is_number()) return whole ? json(static_cast<int64_t>(v)) : json(v);
    if (shape.is_array()) {
        if (shape.empty()) return json::array({withNumbers(element, v, whole)});
        json out = json::array();
        for (const auto& e : shape) out.push_back(withNumbers(e, v, whole));
        return out;
    }
    return shape;
}

void play(engine::World& w) {
    w.host().setUrlOpener([](std::string_view) { return true; });
    for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
    // A rub across the middle, where a level's tools and surfaces are.
    w.input().feedTouchCount(1);
    for (int i = 0; i <= 6; ++i) {
        w.input().feedPointer(true, w.camera().worldToScreen({-2.0f + 4.0f * i / 6, -3.0f + 6.0f * i / 6, 0}));
        w.step(1.0 / 60);
    }
    w.input().feedPointer(false, w.camera().worldToScreen({2, 3, 0}));
    w.input().feedTouchCount(0);
    for (int i = 0; i < 3; ++i) w.step(1.0 / 60);
}

// Each numeric field of each component the game ships, set to each end of its range (and, for
// floating point fields, to the smallest number it takes either side of 0) in the first shipped
// scene or prefab that holds the component: the scene loads and plays. In the sanitizer build
// this is what proves the ranges leave no undefined behaviour behind.
TEST(SceneNumberRanges, EveryShippedNumericFieldAtTheEndsOfItsRangeLoadsAndPlays) {
    registerEverything();
    const auto documents = shippedDocuments();
    auto& registry = engine::TypeRegistry::instance();
    size_t played = 0;
    for (const std::string& typeName : registry.names()) {
        const engine::TypeInfo* type = registry.find(typeName);
        if (!type || !type->create) continue;
        const auto* home = [&]() -> const std::pair<std::string, json>* {
            for (const auto& d : documents) {
                json objects = d.second["objects"];
                if (findComponent(objects, typeName)) return &d;
            }
            return nullptr;
        }();
        if (!home) continue;  // not in the game's scenes: no context it would run in
        const auto made = registry.create(typeName);
        for (const engine::TypeInfo* t = type; t; t = t->base) {
            for (const engine::FieldInfo& f : t->fields) {
                if (!f.range) continue;
                json objects = home->second["objects"];
                const json* given = findComponent(objects, typeName);
                // The shape the scene writes the field in, else the component's own value's.
                const json shape = given->contains(f.name) ? (*given)[f.name] : f.write(*made);
                const bool whole = [&] {
                    for (const json* n = &shape; n; n = n->is_array() && !n->empty() ? &(*n)[0] : nullptr)
                        if (n->is_number()) return n->is_number_integer() && std::trunc(f.range->lo) == f.range->lo;
                    return std::trunc(f.range->lo) == f.range->lo && std::trunc(f.range->hi) == f.range->hi;
                }();
                std::vector<double> values = {f.range->lo, f.range->hi};
                if (!whole)
                    for (double tiny : {engine::kSmallestNumber, -engine::kSmallestNumber})
                        if (tiny >= f.range->lo && tiny <= f.range->hi) values.push_back(tiny);
                for (double v : values) {
                    SCOPED_TRACE(home->first + ": " + typeName + "." + f.name + " = " + engine::numberText(v));
                    // A list the scene leaves empty: its elements are numbers or points.
                    std::string refused;
                    for (const json& element : {json(0), json::array({0, 0})}) {
                        json doc = home->second;
                        (*findComponent(doc["objects"], typeName))[f.name] = withNumbers(shape, v, whole, element);
                        engine::World world(options());
                        refused = loadError(world, doc, home->first);
                        if (!refused.empty()) continue;
                        play(world);
                        ++played;
                        break;
                    }
                    EXPECT_EQ(refused, "");
                }
            }
        }
    }
    EXPECT_GT(played, 200u);
}

// Outside its range by the least amount, every numeric field of every component is refused
// before anything of the scene wakes.
TEST(SceneNumberRanges, EveryNumericFieldRefusesTheNumbersJustOutsideItsRange) {
    registerEverything();
    engine::World world(options());
    auto& registry = engine::TypeRegistry::instance();
    size_t checked = 0;
    for (const std::string& typeName : registry.names()) {
        const engine::TypeInfo* type = registry.find(typeName);
        if (!type || !type->create) continue;
        const auto made = registry.create(typeName);
        for (const engine::TypeInfo* t = type; t; t = t->base) {
            for (const engine::FieldInfo& f : t->fields) {
                if (!f.range) continue;
                const json shape = f.write(*made);
                const double step = std::max(1.0, std::fabs(f.range->hi) * 0.01);
                for (double v : {f.range->lo - step, f.range->hi + step}) {
                    SCOPED_TRACE(typeName + "." + f.name + " = " + engine::numberText(v));
                    const std::string m =
                        loadError(world, oneComponent(typeName, {{f.name, withNumbers(shape, v, false)}}));
                    EXPECT_EQ(m.rfind("scenes/Range.json: object \"thing\" component \"" + typeName + "\" field \"" +
                                          f.name + "\": ",
                                      0),
                              0u)
                        << m;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 250u);
}

}  // namespace
