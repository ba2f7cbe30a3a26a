// Scenario scripts: parsing answers a script or throws one ScenarioError naming the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/log.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/engine_types.hpp"
#include "json_mutator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzzer calls this function over and over in one process; the static runs the setup on
    // the first input only.
    static const bool ready = [] {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const engine::ScenarioScript s = engine::ScenarioScript::parseText(text, "walk.json");
        (void)s;
    } catch (const engine::ScenarioError& e) {
        // The name must stand at the very start: "bad step in walk.json" would abort. Exceptions
        // of other types are not caught and end the run too.
        if (std::string(e.what()).rfind("walk.json", 0) != 0) std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz_json::mutate(data, size, maxSize, seed);
}
