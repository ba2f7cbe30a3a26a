#pragma once
// The asset library of a world: sprites, audio clips and animation clips by name, found under
// the assets folder and loaded on first use. Assets live as long as the world, so pointers to
// them stay valid across scene loads.
//
//   <assetsRoot>/sprites/**/<name>.png   (+ optional <name>.json: {"ppu": 100, "pivot": [0.5, 0.5]})
//   <assetsRoot>/audio/**/<name>.wav     (duration read from the RIFF header)
//   <assetsRoot>/anim/**/<name>.json     (format in animation.hpp)
//
// Built-in sprites are always present: "square" (100x100 white, opaque) and "circle" (100x100
// white disc, transparent corners). A name that is neither found nor built in answers null;
// a file that cannot be read answers null and logs one line the first time it is asked for.
//
// A sprite's file is only opened for its size when it is asked for; its pixels are decoded
// when first read (drawn, hit-tested). In a world without a picture (WorldOptions::
// coverageOnlySprites) a sprite read only for hit tests and coverage keeps just its alpha.
// Pixels come from the baked cache beside the PNG when it was made from that very file
// (pixel_file.hpp), else from the PNG.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "engine/motion/clip_source.hpp"
#include "engine/render/render.hpp"

namespace engine {

class WorldCore;
class Asset;
class Sprite;
class AudioClip;
class AnimationClip;

class AssetLibrary : public AnimationClipSource {
public:
    // Memory held by sprite pixels, for benchmarks and the log.
    struct PixelStats {
        size_t residentBytes = 0;  // decoded pixels held now
        size_t decodes = 0;        // files decoded so far
        size_t cacheReads = 0;     // of those, read from the baked pixel cache (pixel_file.hpp)
        size_t released = 0;       // sprites whose pixels were released on a scene change
    };

    explicit AssetLibrary(WorldCore& world);
    ~AssetLibrary();
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;

    // By type: typeid(Sprite), typeid(AudioClip), typeid(AnimationClip); typeid(Asset) searches
    // all three in that order. Null for an unknown name or type.
    Asset* find(const std::type_info& type, std::string_view name);
    Sprite* sprite(std::string_view name);
    AudioClip* audioClip(std::string_view name);
    AnimationClip* animationClip(std::string_view name) override;

    // Adds an asset made in code (tests, procedural pictures). An existing asset of that name is
    // overwritten in place, so pointers to it stay valid.
    Sprite* addSprite(const Sprite& sprite);
    AudioClip* declareAudioClip(std::string name, double durationSeconds);
    AnimationClip* addAnimationClip(const AnimationClip& clip);

    // Loads a PNG file as a sprite (no caching); null and a log line when it cannot be read.
    static std::unique_ptr<Sprite> loadPng(const std::string& path, std::string name);
    // Reads a WAV file's format and duration; null and a log line when it is not a WAV file.
    static std::unique_ptr<AudioClip> loadWav(const std::string& path, std::string name);
    // Reads an Ogg Opus file's channels, original rate and duration (the browser version's
    // sounds, which the browser decodes); null and a log line when it is not one.
    static std::unique_ptr<AudioClip> loadOpus(const std::string& path, std::string name);

    // Frees the decoded pixels of every file sprite that no object in the world shows (sprite
    // renderers, images, particle systems); they decode again if used later. Called after
    // each scene load.
    void releaseUnusedPixels();
    PixelStats pixelStats() const;
    // Decodes, several at once, the pixels of every sprite an active object shows (in a world
    // that draws), so the first frame of a scene does not decode them one after another.
    // Called after each scene load.
    void decodeShownPixels();

    // Forgets the file index so files added since are found (loaded assets stay). Worlds made
    // later share the index of an unchanged folder; they see what changed in it anyway.
    void rescan();
    const std::string& root() const { return root_; }

private:
    class Decoder : public PixelSource {
    public:
        explicit Decoder(AssetLibrary& lib) : lib_(lib) {}
        bool decode(Sprite& sprite, bool alphaOnly) const override;
        bool coverageOnly() const override;

    private:
        AssetLibrary& lib_;
    };

public:
    // The files under an assets folder by name (defined with the library).
    struct FileIndex;

private:
    void ensureIndexed();
    // The index of `root`, shared by the worlds of the process while its folders are unchanged.
    static std::shared_ptr<const FileIndex> sharedIndex(const std::string& root);
    static void forgetSharedIndex(const std::string& root);

    WorldCore& world_;
    std::string root_;
    std::shared_ptr<const FileIndex> files_;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
    std::map<std::string, std::unique_ptr<AnimationClip>, std::less<>> anims_;
    Decoder decoder_{*this};
    mutable std::atomic<size_t> decodes_{0}, cacheReads_{0};
    size_t released_ = 0;
    // Names whose file failed to load, so the failure is logged once.
    std::map<std::string, bool, std::less<>> failed_;
};

}  // namespace engine
