#pragma once
// Sprite pixels from files: PNG decoding, and the baked pixel cache that sits beside a PNG.
//
// Decoding a PNG costs far more than reading the same pixels stored plainly (inflate, filters,
// RGB to RGBA), and the flat art of the game packs into runs of equal pixels about as tightly
// as PNG does. So the build bakes each sprite's decoded pixels once (tools/, bake_pixels) into
// "<stem>.pixels" beside "<stem>.png", and the asset library reads that instead when it is
// there and was made from exactly this PNG (same byte count and content hash in its header).
// Anything else (missing, stale, damaged, another format version) falls back to the PNG, so a
// cache can make loading faster but never changes a pixel.
//
// The cache file, little-endian:
//   "SPXC" | u32 version | u32 width | u32 height | u64 PNG bytes | u64 PNG hash | u64 body bytes
//   body: runs until width*height pixels are covered; each run is a u32 whose top bit says
//         "repeat" (one RGBA pixel follows, used count times) or "copy" (count RGBA pixels
//         follow), the low 31 bits being the count (at least 1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::pixel_file {

// Decodes a PNG file to 8-bit RGBA (or, with `alphaOnly`, one alpha byte per pixel) into `out`.
// False with `error` set when it cannot be read.
bool decodePng(const std::string& path, int& width, int& height, std::vector<uint8_t>& out, bool alphaOnly,
               std::string& error);

// "<dir>/<stem>.pixels" for "<dir>/<stem>.png".
std::string cachePathFor(const std::string& pngPath);

// A 64-bit hash of a file's bytes, as the cache header records it.
uint64_t contentHash(const uint8_t* data, size_t size);

// The cache bytes for RGBA pixels decoded from a PNG of `pngSize` bytes hashing to `pngHash`.
std::vector<uint8_t> encode(const uint8_t* rgba, int width, int height, uint64_t pngSize, uint64_t pngHash);

enum class CacheRead {
    Used,     // `out` holds the pixels
    Missing,  // no cache file beside the PNG
    Stale,    // made from another PNG (or another picture size, or format version)
    Damaged,  // the header matches but the body does not decode to a whole picture
};
// Reads the pixels of `pngPath` (expected `width` x `height`) from its cache, if the cache was
// made from this PNG's current bytes, reusing the memory `out` holds. On anything but Used, `out`
// is left empty.
CacheRead readCache(const std::string& pngPath, int width, int height, std::vector<uint8_t>& out, bool alphaOnly);

// Decodes `pngPath` and writes its cache to `cachePath` (written beside it and moved in whole,
// so a reader never sees half a file). False with `error` set when it cannot.
bool bake(const std::string& pngPath, const std::string& cachePath, std::string& error);

}  // namespace engine::pixel_file
