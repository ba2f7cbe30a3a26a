// Bakes the decoded pixels of a PNG sprite into the cache the asset library reads instead of
// the PNG (engine/scene/pixel_file.hpp):
//
//   bake_pixels PNG CACHE
//
// The pixels are those the engine's own PNG decoder makes, so a sprite reads the same from
// either file.
#include <cstdio>
#include <string>

#include "engine/scene/pixel_file.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bake_pixels PNG CACHE\n");
        return 2;
    }
    std::string error;
    if (!engine::pixel_file::bake(argv[1], argv[2], error)) {
        std::fprintf(stderr, "bake_pixels: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
