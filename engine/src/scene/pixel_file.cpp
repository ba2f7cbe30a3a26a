#include "engine/scene/pixel_file.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC  // private to the engine: no clash with a backend that bundles its own copy
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine::pixel_file {

namespace {

constexpr char kMagic[4] = {'S', 'P', 'X', 'C'};
// Bumped whenever the layout or the decoder that makes the pixels changes, so older caches
// read as stale.
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 40;
constexpr uint32_t kRepeat = 0x80000000u;
constexpr uint32_t kCountMask = 0x7fffffffu;

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint64_t le64(const uint8_t* p) { return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(v >> 32));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The whole file, or false when it cannot be opened or read.
bool readAll(std::FILE* f, std::vector<uint8_t>& out) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
    out.resize(static_cast<size_t>(size));
    return std::fread(out.data(), 1, out.size(), f) == out.size();
}

bool readAll(const std::string& path, std::vector<uint8_t>& out) {
    File f(std::fopen(path.c_str(), "rb"));
    return f && readAll(f.get(), out);
}

// Fills `count` pixels at `dst` with the pixel at `px`.
void fillRgba(uint8_t* dst, const uint8_t* px, size_t count) {
    std::memcpy(dst, px, 4);
    // Doubling copies: long runs (flat backgrounds) fill at memcpy speed.
    size_t done = 1;
    while (done < count) {
        const size_t n = std::min(done, count - done);
        std::memcpy(dst + done * 4, dst, n * 4);
        done += n;
    }
}

// Decodes a cache body into `out` (RGBA or alpha); false unless it covers exactly `pixels`.
bool decodeBody(const uint8_t* p, size_t size, size_t pixels, std::vector<uint8_t>& out, bool alphaOnly) {
    out.resize(pixels * (alphaOnly ? 1 : 4));
    uint8_t* dst = out.data();
    const uint8_t* const end = p + size;
    size_t done = 0;
    while (done < pixels) {
        if (end - p < 4) return false;
        const uint32_t head = le32(p);
        p += 4;
        const size_t count = head & kCountMask;
        if (count == 0 || count > pixels - done) return false;
        if (head & kRepeat) {
            if (end - p < 4) return false;
            if (alphaOnly)
                std::memset(dst + done, p[3], count);
            else
                fillRgba(dst + done * 4, p, count);
            p += 4;
        } else {
            if (static_cast<size_t>(end - p) / 4 < count) return false;
            if (alphaOnly)
                for (size_t i = 0; i < count; ++i) dst[done + i] = p[i * 4 + 3];
            else
                std::memcpy(dst + done * 4, p, count * 4);
            p += count * 4;
        }
        done += count;
    }
    return p == end;
}

}  // namespace

namespace {
// Takes the decoder's RGBA buffer (or its failure) into `out`.
bool takeDecoded(unsigned char* px, int width, int height, std::vector<uint8_t>& out, bool alphaOnly,
                 std::string& error) {
    if (!px) {
        const char* why = stbi_failure_reason();
        error = why && *why ? why : "the file is damaged";
        return false;
    }
    const size_t count = static_cast<size_t>(width) * height;
    if (alphaOnly) {
        out.resize(count);
        for (size_t i = 0; i < count; ++i) out[i] = px[i * 4 + 3];
    } else {
        out.assign(px, px + count * 4);
    }
    stbi_image_free(px);
    return true;
}
}  // namespace

bool decodePng(const std::string& path, int& width, int& height, std::vector<uint8_t>& out, bool alphaOnly,
               std::string& error) {
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &width, &height, &n, 4);
    return takeDecoded(px, width, height, out, alphaOnly, error);
}

std::string cachePathFor(const std::string& pngPath) {
    return std::filesystem::path(pngPath).replace_extension(".pixels").string();
}

uint64_t contentHash(const uint8_t* data, size_t size) {
    constexpr uint64_t k1 = 0x9e3779b97f4a7c15ull, k2 = 0xc2b2ae3d27d4eb4full;
    const auto mix = [](uint64_t h, uint64_t w) {
        h ^= w * k2;
        h = (h << 29) | (h >> 35);
        return h * k1;
    };
    uint64_t h = k1 ^ (size * k2);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) h = mix(h, le64(data + i));
    uint64_t tail = 0;
    for (size_t j = 0; i + j < size; ++j) tail |= static_cast<uint64_t>(data[i + j]) << (8 * j);
    h = mix(h, tail);
    // Final avalanche, so one changed byte changes about half the bits.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb93e185a87feull;
    h ^= h >> 33;
    return h;
}

std::vector<uint8_t> encode(const uint8_t* rgba, int width, int height, uint64_t pngSize, uint64_t pngHash) {
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint8_t> body;
    const auto same = [&](size_t a, size_t b) { return std::memcmp(rgba + a * 4, rgba + b * 4, 4) == 0; };
    size_t copyFrom = 0;  // start of the pixels not yet written
    const auto flushCopy = [&](size_t upTo) {
        while (copyFrom < upTo) {
            const size_t n = std::min<size_t>(upTo - copyFrom, kCountMask);
            put32(body, static_cast<uint32_t>(n));
            body.insert(body.end(), rgba + copyFrom * 4, rgba + (copyFrom + n) * 4);
            copyFrom += n;
        }
    };
    for (size_t i = 0; i < pixels;) {
        size_t j = i + 1;
        while (j < pixels && j - i < kCountMask && same(i, j)) ++j;
        // A repeat costs two words; three equal pixels or more are worth one.
        if (j - i >= 3) {
            flushCopy(i);
            put32(body, kRepeat | static_cast<uint32_t>(j - i));
            body.insert(body.end(), rgba + i * 4, rgba + i * 4 + 4);
            copyFrom = j;
        }
        i = j;
    }
    flushCopy(pixels);

    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + body.size());
    for (const char c : kMagic) out.push_back(static_cast<uint8_t>(c));
    put32(out, kVersion);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    put64(out, pngSize);
    put64(out, pngHash);
    put64(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

CacheRead readCache(const std::string& pngPath, int width, int height, std::vector<uint8_t>& out, bool alphaOnly) {
    // `out`'s storage is kept (the caller may hand in memory to reuse); only its size says.
    const auto fail = [&out](CacheRead why) {
        out.clear();
        return why;
    };
    File cache(std::fopen(cachePathFor(pngPath).c_str(), "rb"));
    if (!cache) return fail(CacheRead::Missing);
    uint8_t head[kHeaderBytes];
    if (std::fread(head, 1, sizeof head, cache.get()) != sizeof head || std::memcmp(head, kMagic, 4) != 0 ||
        le32(head + 4) != kVersion || le32(head + 8) != static_cast<uint32_t>(width) ||
        le32(head + 12) != static_cast<uint32_t>(height))
        return fail(CacheRead::Stale);
    // The PNG is small next to its pixels: hashing all of it is what keeps a stale cache from
    // being taken for a fresh one (sizes and times can match by chance or by copying).
    std::vector<uint8_t> png;
    if (!readAll(pngPath, png) || png.size() != le64(head + 16) ||
        contentHash(png.data(), png.size()) != le64(head + 24))
        return fail(CacheRead::Stale);
    const uint64_t bodySize = le64(head + 32);
    std::vector<uint8_t> body;
    if (!readAll(cache.get(), body) || body.size() < kHeaderBytes || body.size() - kHeaderBytes != bodySize ||
        !decodeBody(body.data() + kHeaderBytes, bodySize, static_cast<size_t>(width) * height, out, alphaOnly))
        return fail(CacheRead::Damaged);
    return CacheRead::Used;
}

bool bake(const std::string& pngPath, const std::string& cachePath, std::string& error) {
    std::vector<uint8_t> png;
    if (!readAll(pngPath, png)) {
        error = pngPath + ": cannot be read";
        return false;
    }
    // Decoded from the very bytes that are hashed, so the header always names what was decoded.
    int w = 0, h = 0, n = 0;
    std::vector<uint8_t> rgba;
    unsigned char* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!takeDecoded(px, w, h, rgba, false, error)) {
        error = pngPath + ": " + error;
        return false;
    }
    const std::vector<uint8_t> bytes = encode(rgba.data(), w, h, png.size(), contentHash(png.data(), png.size()));
    const std::string tmp = cachePath + ".tmp";
    {
        File f(std::fopen(tmp.c_str(), "wb"));
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0) {
            error = tmp + ": cannot be written";
            f.reset();
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, cachePath, ec);
    if (ec) {
        error = cachePath + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine::pixel_file
