#pragma once
// The desktop window: a resizable 9:16 portrait picture (letterboxed when the window has another
// shape), drawn every frame by the Renderer, with SDL2_mixer sound and mouse, touch and keyboard
// input. run() drives a world's frames on wall-clock time until the window is closed (or a frame
// or time limit is reached) and keeps the frame times for the line it logs at the end.
#include <SDL.h>

#include <cstdint>
#include <memory>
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

    const FrameStats& stats() const { return stats_; }
    Renderer& renderer() { return *renderer_; }
    SDL_Window* sdl() const { return window_; }
    bool fullscreen() const;
    void toggleFullscreen();

    // Whether a window can be opened here: a real video driver with a display. `why` says what
    // is missing otherwise.
    static bool displayAvailable(std::string* why = nullptr);

private:
    void updateLayout();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    InputSource input_;
    FrameStats stats_;
    bool quit_ = false;
    bool cursorShown_ = true;
};

}  // namespace backends::sdl
