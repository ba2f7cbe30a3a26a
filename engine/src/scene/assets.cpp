#include "engine/scene/assets.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/world_core.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/decoding.hpp"
#include "engine/scene/pixel_file.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

Sprite makeSquare() {
    Sprite s = Sprite::solid("square", 100, 100, {1, 1, 1, 1});
    return s;
}

Sprite makeCircle() {
    Sprite s = Sprite::solid("circle", 100, 100, {1, 1, 1, 1});
    const float r = 50;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            // Measured from the centre of the pixel to the centre of the picture, so the circle
            // comes out symmetric.
            const float dx = x + 0.5f - 50, dy = y + 0.5f - 50;
            // One pixel of soft edge so backends get a smooth rim.
            const float a = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            // Only the alpha byte, the fourth of each pixel, is changed; the colour stays as it
            // was filled. Pixel (0, 50) lies 49.50 from the centre and gets 0.9975, stored as 254;
            // the corner (0, 0) lies 70 away and gets 0.
            s.rgba[(static_cast<size_t>(y) * s.width + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return s;
}

// A file that cannot be opened gives an empty string, not an error, so it is left to the JSON
// parser to complain.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The top byte is cast before the shift because it would otherwise be a signed int, where a value
// of 0x80 or more does not fit. The bytes 44 AC 00 00 give 44100.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

fs::path sidecarOf(const fs::path& png) {
    fs::path side = png;
    side.replace_extension(".json");
    return side;
}

// Sidecar settings of a sprite: {"ppu": 100, "pivot": [x, y] or {"x", "y"}}. What is wrong with
// them goes to `complaints`, to be logged.
void readSidecar(const fs::path& png, Sprite& s, std::vector<std::string>& complaints) {
    const fs::path side = sidecarOf(png);
    std::error_code ec;
    if (!fs::exists(side, ec)) return;
    std::string error;
    const auto doc = tryParseJsonDocument(readText(side), side.string(), &error);
    if (!doc) {
        complaints.push_back("Sprite settings " + error + "; using defaults");
        return;
    }
    const nlohmann::json& j = *doc;
    if (!j.is_object()) {
        complaints.push_back("Sprite settings " + side.string() + " are not a JSON object; using defaults");
        return;
    }
    if (j.contains("ppu")) {
        if (j["ppu"].is_number() && j["ppu"].get<float>() > 0)
            s.pixelsPerUnit = j["ppu"].get<float>();
        else
            complaints.push_back("Sprite settings " + side.string() + ": \"ppu\" must be a number above 0");
    }
    if (j.contains("pivot")) {
        const auto& p = j["pivot"];
        if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
            s.pivot = {p[0].get<float>(), p[1].get<float>()};
        else if (p.is_object())
            s.pivot = {p.value("x", 0.5f), p.value("y", 0.5f)};
        else
            complaints.push_back("Sprite settings " + side.string() + ": \"pivot\" must be [x, y]");
    }
}

void readSidecar(const fs::path& png, Sprite& s) {
    std::vector<std::string> complaints;
    readSidecar(png, s, complaints);
    for (const std::string& c : complaints) logError(c);
}

// ---- what the worlds of a process share ------------------------------------------------------
//
// Every world used to walk the assets folder and open each sprite's PNG header and settings
// again, though they rarely change while the game runs. Both are kept for the process now, each
// with the stat of what it was read from (folders for the index; the PNG and its settings for a
// sprite) and used again only while those are unchanged. A change can fall in the same tick of
// the file system's clock as the stat taken just before it and leave the stat as it was, so
// nothing that changed in the last seconds is kept: it is read afresh every time until then.

struct Stamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    bool operator==(const Stamp& o) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return present == o.present && dev == o.dev && ino == o.ino && size == o.size && same(mtime, o.mtime) &&
               same(ctime, o.ctime);
    }
};

Stamp stampOf(const struct stat& st) {
    Stamp s;
    s.present = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

Stamp stampOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? stampOf(st) : Stamp{};
}

constexpr time_t kSettledSeconds = 2;

// True when nothing has changed `s` for long enough that a later change shows in its stat.
bool settled(const Stamp& s, time_t now) {
    return !s.present || (s.mtime.tv_sec + kSettledSeconds < now && s.ctime.tv_sec + kSettledSeconds < now);
}

time_t wallClock() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
}

}  // namespace

// The files under the assets folder by name, and the folders they were found in as they were.
struct AssetLibrary::FileIndex {
    std::map<std::string, std::string, std::less<>> sprites, audio, anim;
    std::vector<std::string> warnings;  // said by every world that uses the index
    std::vector<std::pair<std::string, Stamp>> folders;
};

namespace {

// A sprite's size and settings as read from its files.
struct SpriteFacts {
    int width = 0, height = 0;
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    std::vector<std::string> complaints;  // about its settings, logged by every world
    Stamp png, sidecar;
};

}  // namespace

AssetLibrary::AssetLibrary(WorldCore& world) : world_(world), root_(world.options().assetsRoot) {
    addSprite(makeSquare());
    addSprite(makeCircle());
}

AssetLibrary::~AssetLibrary() {
    // The next world's first load decodes into these (a new level, a relaunch).
    for (auto& [_, sp] : sprites_) {
        decoding::buffers::give(std::move(sp->rgba));
        decoding::buffers::give(std::move(sp->alphaStore()));
    }
}

void AssetLibrary::rescan() {
    forgetSharedIndex(root_);
    files_.reset();
    failed_.clear();
}

namespace {

// Only the name is lowered, so `ending` has to be given in lower case.
bool endsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    for (size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ending.size() + i])) != ending[i]) return false;
    return true;
}

// Every regular file below `dir` (or link to one) whose name is something plus `extension`, in
// any case, and the stat of every folder walked (taken before it is read, so a file added
// meanwhile shows as a change). Folders that cannot be read are skipped; links to folders are
// not followed. Plain directory reads: this runs on the first asset lookup of a process, over
// every baked file.
void collectFiles(const std::string& dir, std::string_view extension, std::vector<std::string>& out,
                  std::vector<std::pair<std::string, Stamp>>& folders) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        folders.emplace_back(dir, stampOf(dir));
        return;
    }
    struct stat self {};
    folders.emplace_back(dir, fstat(dirfd(d), &self) == 0 ? stampOf(self) : Stamp{});
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + '/' + e->d_name;
        bool isDir = e->d_type == DT_DIR, isFile = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) continue;
            const bool link = S_ISLNK(st.st_mode);
            if (link && stat(path.c_str(), &st) != 0) continue;
            isDir = !link && S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        }
        if (isDir)
            collectFiles(path, extension, out, folders);
        else if (isFile && name.size() > extension.size() && endsWithNoCase(name, extension))
            out.push_back(std::move(path));
    }
    closedir(d);
}

// Path order, folder by folder: a separator sorts before any other character.
bool pathLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) {
            // Characters move up by one so that 0 is left for the separator. "a/b.png" therefore
            // sorts before "a-b.png", though '-' is the smaller character; a folder's files stay
            // together.
            const auto key = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
            return key(a[i]) < key(b[i]);
        }
    return a.size() < b.size();
}

}  // namespace

namespace {

std::mutex g_sharedMutex;
std::map<std::string, std::shared_ptr<const AssetLibrary::FileIndex>, std::less<>> g_indexes;  // by assets root
std::map<std::string, SpriteFacts, std::less<>> g_spriteFacts;                                 // by PNG path

std::shared_ptr<AssetLibrary::FileIndex> buildIndex(const std::string& root) {
    auto out = std::make_shared<AssetLibrary::FileIndex>();
    // Sounds are WAV, or Opus where the player's side decodes it (the browser version).
    const std::pair<const char*, std::vector<const char*>> kinds[] = {
        {"sprites", {".png"}}, {"audio", {".wav", ".opus"}}, {"anim", {".json"}}};
    std::map<std::string, std::string, std::less<>>* maps[] = {&out->sprites, &out->audio, &out->anim};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<std::string> files;
        const std::string dir = (fs::path(root) / kinds[k].first).string();
        for (size_t e = 0; e < kinds[k].second.size(); ++e) {
            std::vector<std::pair<std::string, Stamp>> walked;
            collectFiles(dir, kinds[k].second[e], files, e == 0 ? out->folders : walked);
        }
        // Sorted so that which of two same-named files wins does not depend on the file system.
        std::sort(files.begin(), files.end(), pathLess);
        for (const std::string& f : files) {
            const size_t slash = f.rfind('/');
            const size_t dot = f.rfind('.');
            const std::string name = f.substr(slash + 1, dot - slash - 1);
            auto [it, inserted] = maps[k]->emplace(name, f);
            if (!inserted)
                out->warnings.push_back("Asset name '" + name + "' is used by both " + it->second + " and " + f +
                                        "; keeping the first");
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<const AssetLibrary::FileIndex> AssetLibrary::sharedIndex(const std::string& root) {
    {
        std::lock_guard lock(g_sharedMutex);
        if (auto it = g_indexes.find(root); it != g_indexes.end()) {
            const bool unchanged =
                std::all_of(it->second->folders.begin(), it->second->folders.end(),
                            [](const auto& folder) { return stampOf(folder.first) == folder.second; });
            if (unchanged) return it->second;
            g_indexes.erase(it);
        }
    }
    auto index = buildIndex(root);
    const time_t now = wallClock();
    if (std::all_of(index->folders.begin(), index->folders.end(),
                    [now](const auto& folder) { return settled(folder.second, now); })) {
        std::lock_guard lock(g_sharedMutex);
        g_indexes[root] = index;
    }
    return index;
}

void AssetLibrary::forgetSharedIndex(const std::string& root) {
    std::lock_guard lock(g_sharedMutex);
    g_indexes.erase(root);
}

void AssetLibrary::ensureIndexed() {
    if (files_) return;
    files_ = root_.empty() ? std::make_shared<const FileIndex>() : sharedIndex(root_);
    for (const std::string& w : files_->warnings) logWarning(w);
}

std::unique_ptr<Sprite> AssetLibrary::loadPng(const std::string& path, std::string name) {
    int w = 0, h = 0;
    std::string error;
    std::vector<uint8_t> rgba;
    if (!pixel_file::decodePng(path, w, h, rgba, false, error)) {
        logError("Cannot load sprite '" + name + "' from " + path + ": " + error);
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->name = std::move(name);
    s->path = path;
    s->width = w;
    s->height = h;
    s->rgba = std::move(rgba);
    readSidecar(path, *s);
    return s;
}

namespace {
// The picture's size from the PNG header, without decoding it.
bool pngSize(const std::string& path, int& w, int& h, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24];
    // 24 bytes reach just far enough: 8 of signature, 4 of chunk length, 4 of chunk type, then
    // width and height with 4 each.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
        why = in.is_open() || std::filesystem::exists(path) ? "the file is too short" : "the file cannot be opened";
        return false;
    }
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is at a fixed place because a PNG has to begin with its IHDR chunk.
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        why = "not a PNG file";
        return false;
    }
    // PNG numbers have their highest byte first, the opposite of le32: 00 00 01 00 is 256.
    const auto be32 = [](const unsigned char* p) {
        return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    const uint32_t pw = be32(head + 16), ph = be32(head + 20);
    // Checked while still unsigned, so a huge value cannot turn negative in the casts below.
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) {
        why = "picture size " + std::to_string(pw) + "x" + std::to_string(ph) + " is out of range";
        return false;
    }
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}
}  // namespace

bool AssetLibrary::Decoder::coverageOnly() const { return lib_.world_.options().coverageOnlySprites; }

bool AssetLibrary::Decoder::decode(Sprite& sprite, bool alphaOnly) const {
    std::vector<uint8_t>& out = alphaOnly ? sprite.alphaStore() : sprite.rgba;
    // Memory a picture let go of during this load, when there is some of the size.
    out = decoding::buffers::take(static_cast<size_t>(sprite.width) * sprite.height * (alphaOnly ? 1 : 4));
    if (pixel_file::readCache(sprite.path, sprite.width, sprite.height, out, alphaOnly) ==
        pixel_file::CacheRead::Used) {
        ++lib_.decodes_;
        ++lib_.cacheReads_;
        return true;
    }
    int w = 0, h = 0;
    std::string error;
    const bool read = pixel_file::decodePng(sprite.path, w, h, out, alphaOnly, error);
    if (!read || w != sprite.width || h != sprite.height) {
        decoding::buffers::give(std::move(out));
        out.clear();
        logError("Cannot load sprite '" + sprite.name + "' from " + sprite.path + ": " +
                 (read ? "the picture changed size since it was first read" : error));
        return false;
    }
    ++lib_.decodes_;
    return true;
}

// Reads just the headers, to get the format and the duration; the samples stay in the file and the
// clip remembers the path.
std::unique_ptr<AudioClip> AssetLibrary::loadWav(const std::string& path, std::string name) {
    std::ifstream in(path, std::ios::binary);
    auto fail = [&](const std::string& why) -> std::unique_ptr<AudioClip> {
        logError("Cannot read audio clip '" + name + "' from " + path + ": " + why);
        return nullptr;
    };
    if (!in) return fail("the file cannot be opened");
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    // The file size is needed below to limit a data chunk that claims to be longer than the file.
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<uint64_t>(in.tellg());
    in.seekg(12);
    uint32_t byteRate = 0, sampleRate = 0;
    uint16_t channels = 0, format = 0;
    bool haveFmt = false;
    // Walks the chunks in file order until the data chunk; others, such as tags, are skipped.
    // Every way out is a return.
    for (;;) {
        unsigned char ch[8];
        // Running out of file ends the walk, and the message says which of the two required chunks
        // was missing.
        if (!in.read(reinterpret_cast<char*>(ch), 8)) return fail(haveFmt ? "no data chunk" : "no fmt chunk");
        const uint32_t size = le32(ch + 4);
        // The next chunk is found from this position and not from where reading stopped, so a fmt
        // chunk longer than the 16 bytes read is skipped whole. A body at 20 with size 18 leads to
        // 38; with size 17 also to 38, because of the padding byte.
        const auto bodyAt = static_cast<uint64_t>(in.tellg());
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char f[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) return fail("the fmt chunk is too short");
            format = le16(f);
            channels = le16(f + 2);
            sampleRate = le32(f + 4);
            byteRate = le32(f + 8);
            haveFmt = true;
        } else if (std::memcmp(ch, "data", 4) == 0) {
            // The duration needs the byte rate, so the fmt chunk has to come first.
            if (!haveFmt) return fail("the data chunk comes before the fmt chunk");
            if (byteRate == 0) return fail("the byte rate is 0");
            // A size of 0xFFFFFFFF (or past the end) means "to the end of the file".
            const uint64_t avail = fileSize > bodyAt ? fileSize - bodyAt : 0;
            // The smaller of the claimed and the real length. For 44100 Hz in 16-bit stereo the
            // byte rate is 176400, so 352800 bytes last 2 seconds.
            const uint64_t bytes = std::min<uint64_t>(size, avail);
            auto clip = std::make_unique<AudioClip>();
            clip->name = std::move(name);
            clip->path = path;
            clip->sampleRate = static_cast<int>(sampleRate);
            clip->channels = channels;
            clip->duration = static_cast<double>(bytes) / byteRate;
            (void)format;
            return clip;
        }
        // Chunks are padded to an even size.
        in.seekg(static_cast<std::streamoff>(bodyAt + size + (size & 1)));
        if (!in) return fail("truncated chunk");
    }
}

std::unique_ptr<AudioClip> AssetLibrary::loadOpus(const std::string& path, std::string name) {
    std::ifstream in(path, std::ios::binary);
    auto fail = [&](const std::string& why) -> std::unique_ptr<AudioClip> {
        logError("Cannot read audio clip '" + name + "' from " + path + ": " + why);
        return nullptr;
    };
    if (!in) return fail("the file cannot be opened");
    // The first Ogg page holds the identification header: "OpusHead", version, channels,
    // pre-skip (48 kHz samples), the original sample rate.
    unsigned char page[27];
    if (!in.read(reinterpret_cast<char*>(page), 27) || std::memcmp(page, "OggS", 4) != 0)
        return fail("not an Ogg file");
    in.seekg(27 + page[26]);
    unsigned char head[19];
    if (!in.read(reinterpret_cast<char*>(head), 19) || std::memcmp(head, "OpusHead", 8) != 0)
        return fail("not an Ogg Opus file");
    const int channels = head[9];
    const uint16_t preSkip = le16(head + 10);
    const uint32_t inputRate = le32(head + 12);
    // The last page's granule position is the stream's length in 48 kHz samples, pre-skip included.
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<int64_t>(in.tellg());
    const int64_t tail = std::min<int64_t>(fileSize, 65536);
    std::vector<char> end(static_cast<size_t>(tail));
    in.seekg(fileSize - tail);
    if (!in.read(end.data(), tail)) return fail("the file cannot be read");
    uint64_t granule = 0;
    bool found = false;
    for (int64_t i = tail - 27; i >= 0 && !found; --i) {
        if (std::memcmp(end.data() + i, "OggS", 4) != 0) continue;
        const auto* g = reinterpret_cast<const unsigned char*>(end.data() + i + 6);
        granule = 0;
        for (int b = 7; b >= 0; --b) granule = (granule << 8) | g[b];
        found = true;
    }
    if (!found) return fail("no Ogg page at its end");
    if (granule < preSkip) return fail("its length is shorter than its pre-skip");
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->path = path;
    clip->sampleRate = inputRate != 0 ? static_cast<int>(inputRate) : 48000;
    clip->channels = channels;
    clip->duration = static_cast<double>(granule - preSkip) / 48000.0;
    return clip;
}

namespace {

// The size and settings of the sprite in `png`: kept ones while its files are as they were, else
// read now (and kept once settled). False with `why` when the PNG cannot be read.
bool spriteFacts(const std::string& png, SpriteFacts& out, std::string& why) {
    const Stamp pngStamp = stampOf(png), sideStamp = stampOf(sidecarOf(png).string());
    {
        std::lock_guard lock(g_sharedMutex);
        if (auto it = g_spriteFacts.find(png); it != g_spriteFacts.end()) {
            if (it->second.png == pngStamp && it->second.sidecar == sideStamp) {
                out = it->second;
                return true;
            }
            g_spriteFacts.erase(it);
        }
    }
    SpriteFacts f;
    if (!pngSize(png, f.width, f.height, why)) return false;
    Sprite settings;
    readSidecar(png, settings, f.complaints);
    f.pixelsPerUnit = settings.pixelsPerUnit;
    f.pivot = settings.pivot;
    f.png = pngStamp;
    f.sidecar = sideStamp;
    const time_t now = wallClock();
    if (pngStamp.present && settled(pngStamp, now) && settled(sideStamp, now)) {
        std::lock_guard lock(g_sharedMutex);
        g_spriteFacts[png] = f;
    }
    out = std::move(f);
    return true;
}

}  // namespace

Sprite* AssetLibrary::sprite(std::string_view name) {
    if (auto it = sprites_.find(name); it != sprites_.end()) return it->second.get();
    ensureIndexed();
    auto f = files_->sprites.find(name);
    if (f == files_->sprites.end()) return nullptr;
    const std::string key = "sprite:" + std::string(name);
    if (failed_.count(key)) return nullptr;
    SpriteFacts facts;
    std::string why;
    if (!spriteFacts(f->second, facts, why)) {
        logError("Cannot load sprite '" + std::string(name) + "' from " + f->second + ": " + why);
        failed_[key] = true;
        return nullptr;
    }
    auto s = std::make_unique<Sprite>();
    s->name = std::string(name);
    s->path = f->second;
    s->width = facts.width;
    s->height = facts.height;
    s->pixelsPerUnit = facts.pixelsPerUnit;
    s->pivot = facts.pivot;
    s->source = &decoder_;
    for (const std::string& c : facts.complaints) logError(c);
    Sprite* raw = s.get();
    sprites_.emplace(std::string(name), std::move(s));
    return raw;
}

AudioClip* AssetLibrary::audioClip(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    ensureIndexed();
    auto f = files_->audio.find(name);
    if (f == files_->audio.end()) return nullptr;
    const std::string key = "audio:" + std::string(name);
    if (failed_.count(key)) return nullptr;
    auto c = endsWithNoCase(f->second, ".opus") ? loadOpus(f->second, std::string(name))
                                                : loadWav(f->second, std::string(name));
    if (!c) {
        failed_[key] = true;
        return nullptr;
    }
    AudioClip* raw = c.get();
    clips_.emplace(std::string(name), std::move(c));
    return raw;
}

AnimationClip* AssetLibrary::animationClip(std::string_view name) {
    if (auto it = anims_.find(name); it != anims_.end()) return it->second.get();
    ensureIndexed();
    auto f = files_->anim.find(name);
    if (f == files_->anim.end()) return nullptr;
    const std::string key = "anim:" + std::string(name);
    if (failed_.count(key)) return nullptr;
    std::unique_ptr<AnimationClip> clip;
    std::string error;
    const auto j = tryParseJsonDocument(readText(f->second), f->second, &error);
    if (!j) {
        logError("Animation clip '" + std::string(name) + "': " + error);
    } else {
        try {
            clip = AnimationClip::fromJson(*j, std::string(name));
        } catch (const std::exception& e) {
            logError("Animation clip '" + std::string(name) + "' in " + f->second + ": " + e.what());
        }
    }
    if (!clip) {
        failed_[key] = true;
        return nullptr;
    }
    AnimationClip* raw = clip.get();
    anims_.emplace(std::string(name), std::move(clip));
    return raw;
}

// Compares exact types, so a type derived from one of these finds nothing.
Asset* AssetLibrary::find(const std::type_info& type, std::string_view name) {
    if (type == typeid(Sprite)) return sprite(name);
    if (type == typeid(AudioClip)) return audioClip(name);
    if (type == typeid(AnimationClip)) return animationClip(name);
    // A request for any asset tries sprites, then audio, then animations; if a name is used by
    // several kinds, the sprite hides the others.
    if (type == typeid(Asset)) {
        if (Asset* a = sprite(name)) return a;
        if (Asset* a = audioClip(name)) return a;
        return animationClip(name);
    }
    return nullptr;
}

// Stores a copy and returns the library's own object. A known name is overwritten in place, so
// pointers that components already hold show the new picture.
Sprite* AssetLibrary::addSprite(const Sprite& s) {
    auto it = sprites_.find(s.name);
    if (it != sprites_.end()) {
        // The assignment below overwrites the revision too, so it is saved first and raised by
        // one. A sprite at revision 3 goes to 4 even if the new one brings 0, and whoever compares
        // revisions sees a change.
        const uint32_t rev = it->second->revision;
        *it->second = s;
        it->second->revision = rev + 1;
        // Pixels made in code are the only copy: never released in favour of the file.
        if (!s.rgba.empty()) it->second->source = nullptr;
        return it->second.get();
    }
    auto copy = std::make_unique<Sprite>(s);
    // As above, pixels that were passed in cut the link to a file; a sprite without pixels keeps
    // its source and can still decode.
    if (!s.rgba.empty()) copy->source = nullptr;
    Sprite* raw = copy.get();
    sprites_.emplace(s.name, std::move(copy));
    return raw;
}

void AssetLibrary::releaseUnusedPixels() {
    std::unordered_set<const Sprite*> shown;
    for (GameObject* o : world_.objects())
        for (const auto& c : o->components()) {
            if (const auto* r = dynamic_cast<const SpriteRenderer*>(c.get()))
                shown.insert(r->sprite);
            else if (const auto* i = dynamic_cast<const Image*>(c.get()))
                shown.insert(i->sprite);
            else if (const auto* p = dynamic_cast<const ParticleSystem*>(c.get()))
                shown.insert(p->sprite);
        }
    for (auto& [_, sp] : sprites_)
        if (sp->source && sp->pixelsResident() && !shown.count(sp.get())) {
            // The load's decoding (decodeShownPixels) reuses them; what it leaves is freed then.
            decoding::buffers::give(std::move(sp->rgba));
            decoding::buffers::give(std::move(sp->alphaStore()));
            sp->releasePixels();
            ++released_;
        }
}

void AssetLibrary::decodeShownPixels() {
    // A world without a picture reads only the alpha of erase layers (they count their opaque
    // cells when they wake); one that draws needs every shown picture whole.
    const bool coverage = world_.options().coverageOnlySprites;
    std::vector<Sprite*> todo;
    std::unordered_set<const Sprite*> seen;
    const auto want = [&](Sprite* sp) {
        if (sp && sp->source && !sp->pixelsResident() && seen.insert(sp).second) todo.push_back(sp);
    };
    // Active along the whole chain: during a scene load, before the objects wake, that is what
    // they will be (activeInHierarchy is only settled when the load batch closes).
    const auto shown = [](const GameObject* o) {
        for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
            if (!o->activeSelf()) return false;
        return true;
    };
    for (GameObject* o : world_.objects()) {
        if (!shown(o)) continue;
        if (coverage) {
            if (o->getComponent<EraseLayer>())
                if (const auto* r = o->getComponent<SpriteRenderer>()) want(r->sprite);
            continue;
        }
        for (const auto& c : o->components()) {
            if (const auto* r = dynamic_cast<const SpriteRenderer*>(c.get()))
                want(r->sprite);
            else if (const auto* i = dynamic_cast<const Image*>(c.get()))
                want(i->sprite);
        }
    }
    // Largest first, so no big picture starts last and keeps the load waiting alone.
    std::stable_sort(todo.begin(), todo.end(),
                     [](const Sprite* a, const Sprite* b) { return a->width * a->height > b->width * b->height; });
    // Each job decodes one whole sprite; sprites are independent.
    decoding::runParallel(todo.size(), [&](size_t i) {
        size_t stride = 0;
        if (coverage)
            (void)todo[i]->alphaPlane(stride);
        else
            (void)todo[i]->pixels();
    });
    // Memory released for this load and not reused goes back now, not at the next load.
    decoding::buffers::trim();
}

// The bytes are what is held right now, while the three counters add up since the library was
// made.
AssetLibrary::PixelStats AssetLibrary::pixelStats() const {
    PixelStats st;
    for (const auto& [_, sp] : sprites_) st.residentBytes += sp->pixelBytes();
    st.decodes = decodes_;
    st.cacheReads = cacheReads_;
    st.released = released_;
    return st;
}

AudioClip* AssetLibrary::declareAudioClip(std::string name, double durationSeconds) {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        auto c = std::make_unique<AudioClip>();
        // The name is copied here because it is moved into the map key on the next line.
        c->name = name;
        it = clips_.emplace(std::move(name), std::move(c)).first;
    }
    // Applies to a known clip as well, even one read from a file, whose duration is then replaced.
    // A negative value becomes 0.
    it->second->duration = std::max(0.0, durationSeconds);
    return it->second.get();
}

// Like addSprite, replaces a known clip in place so that pointers to it stay valid and see the new
// content.
AnimationClip* AssetLibrary::addAnimationClip(const AnimationClip& clip) {
    auto it = anims_.find(clip.name);
    if (it != anims_.end()) {
        *it->second = clip;
        return it->second.get();
    }
    auto copy = std::make_unique<AnimationClip>(clip);
    AnimationClip* raw = copy.get();
    anims_.emplace(clip.name, std::move(copy));
    return raw;
}

}  // namespace engine
