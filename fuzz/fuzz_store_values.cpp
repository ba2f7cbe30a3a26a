// The store's keys and values: any bytes set are read back exactly, before and after the commit
// that writes them to the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"

// Decodes each input into one store operation, checks its result at once, then compares the key's
// state across a commit. A mismatch or failed commit aborts, which libFuzzer reports as a crash.
// The world is static, so entries carry over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<engine::World> w = [] {
        engine::setLogToStderr(false);
        return std::make_unique<engine::World>(engine::WorldOptions{.temporaryStore = true});
    }();
    // The header takes five bytes; a shorter input would make size - 5 wrap around.
    if (size < 5) return 0;
    const uint8_t op = data[0];
    int32_t number = 0;
    std::memcpy(&number, data + 1, 4);
    const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
    const size_t cut = rest.find('\0');
    // Without a zero byte the whole rest is the key and the value is empty.
    const std::string key = rest.substr(0, cut), value = cut == std::string::npos ? "" : rest.substr(cut + 1);
    engine::KeyValueStore& s = op & 1 ? w->sharedPreferences() : w->store();
    // For example, op 5 picks sharedPreferences (bit 0) and deletes the key (5 >> 1 = 2).
    switch ((op >> 1) % 4) {
        case 0:
            s.setInt(key, number);
            if (s.getInt(key) != number) std::abort();
            break;
        case 1:
            s.setString(key, value);
            if (s.getString(key) != value) std::abort();
            break;
        case 2:
            s.deleteKey(key);
            if (s.hasKey(key)) std::abort();
            break;
        default: {
            float f = 0;
            std::memcpy(&f, &number, 4);
            s.setFloat(key, f);
            const float back = s.getFloat(key);
            // NaN never equals itself, so two NaNs count as a match.
            if (!(back == f) && !(back != back && f != f)) std::abort();
        }
    }
    const bool had = s.hasKey(key);
    const std::string str = s.getString(key);
    if (!s.commit()) std::abort();
    if (s.hasKey(key) != had || s.getString(key) != str) std::abort();
    w->trace().clear();
    return 0;
}
