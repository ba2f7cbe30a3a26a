#pragma once
// The desktop window: a resizable 9:16 portrait picture (letterboxed when the window has another
// shape), drawn every frame by the Renderer, with SDL2_mixer sound and mouse, touch and keyboard
// input. run() drives a world's frames on wall-clock time until the window is closed (or a frame
// or time limit is reached) and keeps the frame times for the line it logs at the end.
//
// attach() is the other way round: someone else steps the world (the scenario runner playing a
// script in the window) and the window, from the world's render hook, shows each frame, paces it
// to the wall clock and takes the events for the next one.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "backends/sdl/frame_stats.hpp"
#include "backends/sdl/input_source.hpp"
#include "backends/sdl/renderer.hpp"

namespace engine {
class World;
}

namespace backends::sdl {

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::string title = "Spotless";
    // Stop after this many frames, or this much game time (0: run until closed).
    int64_t maxFrames = 0;
    double maxSeconds = 0;
    // Install the SDL2_mixer device (the null device otherwise).
    bool sound = true;
    // Frames per second the loop paces itself to.
    int targetFps = 60;
};

// Thrown out of World::step (from the render hook, the last thing a frame does) by an attached
// window that was closed, so whoever steps the world stops.
struct WindowClosed : std::runtime_error {
    WindowClosed() : std::runtime_error("the window was closed") {}
};

// What an attached window asks of the one who steps the world.
struct AttachOptions {
    // True while the driver holds the pointer (a scripted finger is down): mouse and touch input
    // are not fed to the world then, so a stray hand on the mouse cannot break a scripted drag.
    std::function<bool()> pointerTaken;
    // Drawn over each frame before it is shown (output pixels through the letterbox).
    std::function<void(SDL_Renderer*, const Letterbox&, engine::World&)> overlay;
};

// How the window presents: through the GPU with vsync, or by the software renderer straight
// into the window's framebuffer. $SPOTLESS_RENDERER ("software" or "accelerated") decides;
// otherwise a GPU device decides, and a GL that turns out to be a software rasteriser is
// dropped for the software path.
enum class PresentPath { Accelerated, Software };
PresentPath choosePresentPath(const char* setting, bool gpuDevice);
// Whether a GL_RENDERER string names a software rasteriser (llvmpipe, softpipe, swrast).
bool softwareGlName(const std::string& glRenderer);
// Whether the window shows the system cursor: as the game asks, and always while the game is
// suspended (a full-screen ad or the consent form is up and wants clicks, while a tool held
// when it came up has not been let go yet).
bool cursorWanted(engine::World& world);

class Window {
public:
    // Opens the window; throws std::runtime_error when it cannot (no display, no renderer).
    explicit Window(WindowOptions options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Plays `world` in the window: sound device, render hook, input; returns when the window is
    // closed or a limit is reached. The world's render hook is removed again on return.
    void run(engine::World& world);
    // Asks a running loop to end after the current frame (any thread-free caller, e.g. a test).
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Shows `world` in the window while someone else steps it, at most options.targetFps frames
    // per second: installs the sound device (unless options.sound is off) and a render hook
    // that draws and presents the frame, waits out the rest of the frame period, then handles
    // the window's events (input for the next frame; F11; while minimised it waits there). When
    // the window is closed (or requestQuit was called) the hook throws WindowClosed. detach()
    // removes the hook; a world that is destroyed needs no detach.
    void attach(engine::World& world, AttachOptions hooks = {});
    void detach(engine::World& world);

    const FrameStats& stats() const { return stats_; }
    // Frames drawn and presented, and frames whose picture had not changed (not drawn).
    uint64_t presentedFrames() const { return presentedFrames_; }
    uint64_t skippedFrames() const { return skippedFrames_; }
    // True when presenting waits for the display's refresh (an accelerated renderer).
    bool vsync() const { return vsync_; }
    Renderer& renderer() { return *renderer_; }
    SDL_Window* sdl() const { return window_; }
    bool fullscreen() const;
    void toggleFullscreen();

    // Whether a window can be opened here: a real video driver with a display. `why` says what
    // is missing otherwise. When it can, SDL's video stays started for the window to come.
    static bool displayAvailable(std::string* why = nullptr);

private:
    void updateLayout(engine::World& world);
    // Handles every waiting event; false when the window is to close.
    bool pumpEvents(engine::World& world);
    void syncCursor(engine::World& world);
    // Draws and presents the world's frame unless it shows what is on screen already (and no
    // event arrived since, and `force` is off); true when it presented.
    bool present(engine::World& world, bool force);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    InputSource input_;
    FrameStats stats_;
    bool quit_ = false;
    bool vsync_ = false;
    bool redraw_ = true;
    bool presentedOnce_ = false;
    uint64_t presentedSignature_ = 0;
    uint64_t presentedFrames_ = 0;
    uint64_t skippedFrames_ = 0;
    bool cursorShown_ = true;
    AttachOptions hooks_;
    std::chrono::steady_clock::time_point frameStart_{};
};

}  // namespace backends::sdl
