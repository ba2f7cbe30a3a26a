/*
 * Hands out two separate key-value stores, owned by the returned pair, without reading the options
 * or trace passed in.
 */
#pragma once
// (being written)
#include <memory>
namespace engine {
class Trace;
struct WorldOptions;
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
};
struct StorePair {
    std::unique_ptr<KeyValueStore> prefs;
    std::unique_ptr<KeyValueStore> shared;
};
inline StorePair openStores(const WorldOptions&, Trace&) { return {std::make_unique<KeyValueStore>(), std::make_unique<KeyValueStore>()}; }
}  // namespace engine
