#include "backends/sdl/window.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "backends/sdl/audio_device.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/world/draw_list.hpp"
#include "engine/world/world.hpp"

namespace backends::sdl {

namespace {

bool headlessDriver(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

// A GPU is reachable only through a DRM device node; without one every GL is a software one,
// and asking for it would load and run Mesa's rasteriser for nothing.
bool gpuDevicePresent() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

// The GL implementation behind a GL renderer, as the driver names it (empty for other APIs).
std::string glRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : std::string();
}

// The game takes no text input, so its window needs no compose table; without one named, Xlib
// reads and parses the locale's whole table (thousands of lines, about 5 ms) for the input
// method SDL's video opens as it starts. Named only while SDL's video starts, and only when the
// user has not named one: the programs the game opens later see the environment as it was.
class NoComposeTableWhileVideoStarts {
public:
    NoComposeTableWhileVideoStarts() : named_(!SDL_WasInit(SDL_INIT_VIDEO) && !std::getenv("XCOMPOSEFILE")) {
        if (named_) setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    ~NoComposeTableWhileVideoStarts() {
        if (named_) unsetenv("XCOMPOSEFILE");
    }
    NoComposeTableWhileVideoStarts(const NoComposeTableWhileVideoStarts&) = delete;
    NoComposeTableWhileVideoStarts& operator=(const NoComposeTableWhileVideoStarts&) = delete;

private:
    bool named_;
};

}  // namespace

bool softwareGlName(const std::string& glRenderer) {
    std::string lower = glRenderer;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
        if (lower.find(soft) != std::string::npos) return true;
    return false;
}

PresentPath choosePresentPath(const char* setting, bool gpuDevice) {
    if (setting && std::strcmp(setting, "software") == 0) return PresentPath::Software;
    if (setting && std::strcmp(setting, "accelerated") == 0) return PresentPath::Accelerated;
    return gpuDevice ? PresentPath::Accelerated : PresentPath::Software;
}

bool Window::displayAvailable(std::string* why) {
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // Without any of these SDL would only probe drivers that cannot show a window here.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        if (why) *why = "no display ($DISPLAY and $WAYLAND_DISPLAY are not set)";
        return false;
    }
    const bool wasInit = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    const NoComposeTableWhileVideoStarts noCompose;
    if (!wasInit && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool ok = !headlessDriver(driver) && SDL_GetNumVideoDisplays() > 0;
    if (!ok && why) *why = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
    // A usable display stays open for the window that follows: connecting again costs time
    // before the first frame. (SDL counts the extra start; it ends with the process.)
    if (!wasInit && !ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

Window::Window(WindowOptions options) : options_(std::move(options)) {
    // Touches arrive as finger events; no mouse copies of them, and no touch copies of the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that focuses the window is a click too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    {
        const NoComposeTableWhileVideoStarts noCompose;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    }
    if (headlessDriver(SDL_GetCurrentVideoDriver()) || SDL_GetNumVideoDisplays() <= 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no display to open a window on");
    }
    const int w = std::max(90, options_.width), h = std::max(160, options_.height);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        const std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open a window: " + err);
    }
    SDL_SetWindowMinimumSize(window_, 90, 160);
    // A real GPU presents with vsync. Without one (or when its GL turns out to be a software
    // rasteriser) the plain software renderer draws into the window's own framebuffer: a
    // software GL costs several times the CPU, tens of MB of libraries and extra texture copies.
    const char* setting = std::getenv("SPOTLESS_RENDERER");
    const bool forced = setting && std::strcmp(setting, "accelerated") == 0;
    std::string why = "no GPU device";
    if (choosePresentPath(setting, gpuDevicePresent()) == PresentPath::Accelerated) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        const std::string gl = sdlRenderer_ ? glRendererName(sdlRenderer_) : std::string();
        if (sdlRenderer_ && !forced && softwareGlName(gl)) {
            SDL_DestroyRenderer(sdlRenderer_);
            sdlRenderer_ = nullptr;
            why = "GL is " + gl;
        } else if (sdlRenderer_) {
            vsync_ = true;
        } else {
            why = std::string("no accelerated renderer: ") + SDL_GetError();
        }
    } else if (setting && *setting) {
        why = std::string("SPOTLESS_RENDERER=") + setting;
    }
    if (!sdlRenderer_) {
        // The window's framebuffer written directly, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (sdlRenderer_) engine::logInfo("Window: software presenting (" + why + ")");
    }
    if (!sdlRenderer_) {
        const std::string err = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot make a renderer for the window: " + err);
    }
    renderer_ = std::make_unique<Renderer>(sdlRenderer_);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    engine::logInfo(std::string("Window: ") + std::to_string(w) + "x" + std::to_string(h) + " on " +
                    SDL_GetCurrentVideoDriver() + ", renderer " + (info.name ? info.name : "?"));
}

Window::~Window() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::toggleFullscreen() { SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }

void Window::updateLayout(engine::World& world) {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    // The bars are screen too: the world lays its ads out on the window's shape.
    Letterbox::fitCamera(world.camera(), ow, oh);
    input_.setLayout(Letterbox::fit(ow, oh), ww > 0 ? static_cast<float>(ow) / ww : 1,
                     wh > 0 ? static_cast<float>(oh) / wh : 1, ow, oh);
}

bool Window::present(engine::World& world, bool force) {
    if (auto* sound = dynamic_cast<DeferredAudioDevice*>(&world.audio().device())) sound->poll();
    const engine::DrawList& list = engine::buildDrawList(world);
    const uint64_t signature = renderer_->frameSignature(world, list);
    // An unchanged picture is neither drawn nor presented: an idle menu costs only its steps.
    // Any event (input, exposure, resize) draws the next frame whatever it shows.
    if (!force && !redraw_ && presentedOnce_ && signature == presentedSignature_) {
        ++skippedFrames_;
        return false;
    }
    renderer_->drawFrame(world, list);
    if (hooks_.overlay) hooks_.overlay(sdlRenderer_, renderer_->letterbox(), world);
    SDL_RenderPresent(sdlRenderer_);
    presentedSignature_ = signature;
    if (!presentedOnce_) engine::logInfo("Window: first frame presented");
    presentedOnce_ = true;
    redraw_ = false;
    ++presentedFrames_;
    return true;
}

bool Window::pumpEvents(engine::World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        redraw_ = true;
        switch (input_.handle(e, world)) {
            case WindowAction::Quit:
                quit_ = true;
                break;
            case WindowAction::ToggleFullscreen:
                toggleFullscreen();
                break;
            case WindowAction::None:
                break;
        }
    }
    return !quit_;
}

bool cursorWanted(engine::World& world) { return world.input().cursorVisible() || world.gameSuspended(); }

void Window::syncCursor(engine::World& world) {
    const bool wantCursor = cursorWanted(world);
    if (wantCursor != cursorShown_) {
        SDL_ShowCursor(wantCursor ? SDL_ENABLE : SDL_DISABLE);
        cursorShown_ = wantCursor;
    }
}

void Window::attach(engine::World& world, AttachOptions hooks) {
    using clock = std::chrono::steady_clock;
    if (options_.sound) world.audio().setDevice(std::make_unique<DeferredAudioDevice>());
    hooks_ = std::move(hooks);
    frameStart_ = clock::now();
    updateLayout(world);
    world.renderHook = [this](engine::World& w) {
        // The scripted finger's mark moves on its own: frames with it down are always drawn.
        present(w, hooks_.overlay && hooks_.pointerTaken && hooks_.pointerTaken());
        syncCursor(w);
        const auto workEnd = clock::now();
        stats_.add(std::chrono::duration<double, std::milli>(workEnd - frameStart_).count());
        // The driver steps a fixed time per frame: holding each frame to the period keeps the
        // game on the wall clock (slower only when a frame takes longer than the period).
        const auto due = frameStart_ + std::chrono::duration_cast<clock::duration>(
                                           std::chrono::duration<double>(1.0 / std::max(1, options_.targetFps)));
        if (due > workEnd) std::this_thread::sleep_until(due);
        // Input for the next frame: its input phase reads what is fed now.
        updateLayout(w);
        input_.setPointerBlocked(hooks_.pointerTaken && hooks_.pointerTaken());
        bool open = pumpEvents(w);
        // Nothing runs while minimised, as on a phone in the background.
        while (open && input_.minimized()) {
            SDL_WaitEventTimeout(nullptr, 100);
            open = pumpEvents(w);
        }
        frameStart_ = clock::now();
        if (!open) throw WindowClosed();
    };
}

void Window::detach(engine::World& world) {
    world.renderHook = nullptr;
    hooks_ = {};
    input_.setPointerBlocked(false);
    if (!cursorShown_) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorShown_ = true;
    }
}

void Window::run(engine::World& world) {
    using clock = std::chrono::steady_clock;
    if (options_.sound) world.audio().setDevice(std::make_unique<DeferredAudioDevice>());
    world.renderHook = [this](engine::World& w) { present(w, false); };
    const double period = 1.0 / std::max(1, options_.targetFps);
    const int64_t startFrame = world.time().frameCount;
    const double startTime = world.time().time;
    auto last = clock::now();
    quit_ = false;
    while (!quit_) {
        const auto frameStart = clock::now();
        updateLayout(world);
        if (!pumpEvents(world)) break;
        if (input_.minimized()) {
            // Nothing runs while minimised, as on a phone in the background.
            SDL_WaitEventTimeout(nullptr, 100);
            last = clock::now();
            continue;
        }
        double dt = std::chrono::duration<double>(frameStart - last).count();
        if (dt <= 0) dt = period;
        dt = std::min(dt, 0.1);  // after a stall, no giant step
        last = frameStart;
        world.step(dt);
        syncCursor(world);
        const auto workEnd = clock::now();
        stats_.add(std::chrono::duration<double, std::milli>(workEnd - frameStart).count());
        if (options_.maxFrames > 0 && world.time().frameCount - startFrame >= options_.maxFrames) break;
        if (options_.maxSeconds > 0 && world.time().time - startTime >= options_.maxSeconds - 1e-9) break;
        const auto due =
            frameStart + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(period));
        if (due > workEnd) std::this_thread::sleep_until(due);
    }
    world.renderHook = nullptr;
    engine::logInfo("Window: " + std::to_string(presentedFrames_) + " frames presented, " +
                    std::to_string(skippedFrames_) + " unchanged ones skipped");
    if (!cursorShown_) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorShown_ = true;
    }
}

}  // namespace backends::sdl
