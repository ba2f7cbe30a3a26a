#include "backends/sdl/window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "backends/sdl/audio_device.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace backends::sdl {

namespace {

bool headlessDriver(const char* driver) {
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0;
}

}  // namespace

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
    if (!wasInit && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("no display: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    bool ok = !headlessDriver(driver) && SDL_GetNumVideoDisplays() > 0;
    if (!ok && why) *why = std::string("no display (video driver ") + (driver ? driver : "none") + ")";
    if (!wasInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

Window::Window(WindowOptions options) : options_(std::move(options)) {
    // Touches arrive as finger events; no mouse copies of them, and no touch copies of the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that focuses the window is a click too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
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
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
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

void Window::updateLayout() {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    SDL_GetWindowSize(window_, &ww, &wh);
    input_.setLayout(Letterbox::fit(ow, oh), ww > 0 ? static_cast<float>(ow) / ww : 1,
                     wh > 0 ? static_cast<float>(oh) / wh : 1, ow, oh);
}

bool Window::pumpEvents(engine::World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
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

void Window::syncCursor(engine::World& world) {
    const bool wantCursor = world.input().cursorVisible();
    if (wantCursor != cursorShown_) {
        SDL_ShowCursor(wantCursor ? SDL_ENABLE : SDL_DISABLE);
        cursorShown_ = wantCursor;
    }
}

void Window::attach(engine::World& world, AttachOptions hooks) {
    using clock = std::chrono::steady_clock;
    if (options_.sound) world.audio().setDevice(std::make_unique<MixerAudioDevice>());
    hooks_ = std::move(hooks);
    frameStart_ = clock::now();
    updateLayout();
    world.renderHook = [this](engine::World& w) {
        renderer_->drawFrame(w);
        if (hooks_.overlay) hooks_.overlay(sdlRenderer_, renderer_->letterbox(), w);
        SDL_RenderPresent(sdlRenderer_);
        syncCursor(w);
        const auto workEnd = clock::now();
        stats_.add(std::chrono::duration<double, std::milli>(workEnd - frameStart_).count());
        // The driver steps a fixed time per frame: holding each frame to the period keeps the
        // game on the wall clock (slower only when a frame takes longer than the period).
        const auto due = frameStart_ + std::chrono::duration_cast<clock::duration>(
                                           std::chrono::duration<double>(1.0 / std::max(1, options_.targetFps)));
        if (due > workEnd) std::this_thread::sleep_until(due);
        // Input for the next frame: its input phase reads what is fed now.
        updateLayout();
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
    if (options_.sound) world.audio().setDevice(std::make_unique<MixerAudioDevice>());
    world.renderHook = [this](engine::World& w) {
        renderer_->drawFrame(w);
        SDL_RenderPresent(sdlRenderer_);
    };
    const double period = 1.0 / std::max(1, options_.targetFps);
    const int64_t startFrame = world.time().frameCount;
    const double startTime = world.time().time;
    auto last = clock::now();
    quit_ = false;
    while (!quit_) {
        const auto frameStart = clock::now();
        updateLayout();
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
    if (!cursorShown_) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorShown_ = true;
    }
}

}  // namespace backends::sdl
