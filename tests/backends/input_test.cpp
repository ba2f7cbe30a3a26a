// SDL events as the engine sees them: the pointer through the letterbox, touches, focus and
// minimising, the back key and the window's own keys.
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include "backends/sdl/input_source.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using backends::Letterbox;
using backends::sdl::InputSource;
using backends::sdl::WindowAction;

namespace {

// Pointer and key state in the tests below is read only after a step of this length.
constexpr double kDt = 1.0 / 60.0;

// A which of zero stands for an ordinary mouse; a test passes SDL_TOUCH_MOUSEID to make the copy
// SDL produces from a touch.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, not pixels, so (0.5, 0.5) on an 800x960
// window is pixel (400, 480).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

struct InputSourceTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    InputSource input;

    // The picture is 540 pixels wide in a window of 800, so (800 - 540) / 2 = 130 is left on
    // either side. World (0, 0) lies at pixel (400, 480) and one unit is 60 pixels; the expected
    // positions below follow from this.
    void SetUp() override {
        registerEngineTypes();
        // A wide window: the picture sits between 130 px bars.
        input.setLayout(Letterbox::fit(800, 960), 1, 1, 800, 960);
    }
};

TEST_F(InputSourceTest, AClickLandsOnTheWorldPointDrawnUnderIt) {
    // World (2, 3) is drawn at (520, 300) on this window (render_test checks the drawing side).
    input.handle(mouseButton(true, 520, 300), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerDown());
    // (520 - 400) / 60 = 2 to the right, and (480 - 300) / 60 = 3 upwards, since window y grows
    // downwards while world y grows upwards. The tolerance of 0.02 is little more than one pixel.
    EXPECT_NEAR(world.input().pointerWorldPosition().x, 2, 0.02);
    EXPECT_NEAR(world.input().pointerWorldPosition().y, 3, 0.02);
}

TEST_F(InputSourceTest, PressDragAndReleaseReachTheEngineInOrder) {
    input.handle(mouseButton(true, 400, 480), world);
    // Both motions arrive in the same frame as the press. The press must still be reported, and
    // the last position is the one that counts.
    input.handle(mouseMotion(450, 480), world);
    input.handle(mouseMotion(500, 480), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerDown());
    // A step without new events: the press is no longer new, but the button still counts as held.
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerHeld());
    EXPECT_FALSE(world.input().pointerDown());
    EXPECT_NEAR(world.input().pointerWorldPosition().x, (500 - 400) / 60.0, 0.02) << "followed the drag";
    input.handle(mouseButton(false, 500, 480), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerUp());
    EXPECT_FALSE(world.input().pointerHeld());
}

TEST_F(InputSourceTest, OtherButtonsAndTouchCopiesOfTheMouseAreIgnored) {
    // Both events go in before a single step, so a press let through from either would fail the
    // check.
    SDL_Event right = mouseButton(true, 400, 480);
    right.button.button = SDL_BUTTON_RIGHT;
    input.handle(right, world);
    // SDL can repeat a touch as a mouse event under this id. Taking it as well would feed the same
    // touch twice.
    input.handle(mouseButton(true, 400, 480, SDL_TOUCH_MOUSEID), world);
    world.step(kDt);
    EXPECT_FALSE(world.input().pointerDown());
}

TEST_F(InputSourceTest, TheFirstFingerIsThePointerAndEveryFingerCounts) {
    // The ids are arbitrary: what makes finger 7 the pointer is that it landed first. Finger 8
    // lands at pixel (80, 96), inside the left bar, and still adds to the touch count.
    input.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), world);
    input.handle(finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerDown());
    EXPECT_EQ(world.input().touchCount(), 2);
    EXPECT_NEAR(world.input().pointerWorldPosition().x, 0, 0.02) << "the centre of the window";
    // If this finger steered the pointer, x would become (720 - 400) / 60, about 5.3, instead of
    // 0.
    input.handle(finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f), world);  // the second finger moves nothing
    // Lifting a finger that is not the pointer lowers the count but must not end the press.
    input.handle(finger(SDL_FINGERUP, 8, 0.9f, 0.9f), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerHeld());
    EXPECT_NEAR(world.input().pointerWorldPosition().x, 0, 0.02);
    EXPECT_EQ(world.input().touchCount(), 1);
    input.handle(finger(SDL_FINGERUP, 7, 0.5f, 0.5f), world);
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerUp());
    EXPECT_EQ(world.input().touchCount(), 0);
}

TEST_F(InputSourceTest, EscapeIsTheBackActionForOneFrame) {
    input.handle(key(SDLK_ESCAPE), world);
    EXPECT_FALSE(world.input().keyDown(Key::Back)) << "not before the next frame";
    world.step(kDt);
    EXPECT_TRUE(world.input().keyDown(Key::Back));
    world.step(kDt);
    EXPECT_FALSE(world.input().keyDown(Key::Back));
    // SDL marks the key-downs it sends while a key stays pressed with a nonzero repeat.
    SDL_Event repeat = key(SDLK_ESCAPE);
    repeat.key.repeat = 1;
    input.handle(repeat, world);
    world.step(kDt);
    EXPECT_FALSE(world.input().keyDown(Key::Back)) << "a held key's repeats are not new presses";
}

TEST_F(InputSourceTest, WindowKeysAndClosingAreAnsweredToTheWindow) {
    // The input source doesn't act on the window itself; handle() returns what was asked for and
    // leaves it to the caller.
    EXPECT_EQ(input.handle(key(SDLK_F11), world), WindowAction::ToggleFullscreen);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(input.handle(quit, world), WindowAction::Quit);
    EXPECT_EQ(input.handle(key(SDLK_a), world), WindowAction::None);
}

TEST_F(InputSourceTest, FocusAndMinimisingAreApplicationFocusAndPause) {
    // The press comes first so that there is something to end when the focus goes.
    input.handle(mouseButton(true, 400, 480), world);
    world.step(kDt);
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), world);
    // The focus flag changes inside handle(), with no step, whereas the release it causes is read
    // after the next one.
    EXPECT_FALSE(world.applicationFocused());
    world.step(kDt);
    EXPECT_TRUE(world.input().pointerUp()) << "a press does not outlive the focus";
    input.handle(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), world);
    EXPECT_TRUE(world.applicationFocused());

    // Minimising sets two flags at once, the world's pause and the input source's own, and
    // restoring must clear both.
    input.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED), world);
    EXPECT_TRUE(world.applicationPaused());
    EXPECT_TRUE(input.minimized());
    input.handle(windowEvent(SDL_WINDOWEVENT_RESTORED), world);
    EXPECT_FALSE(world.applicationPaused());
    EXPECT_FALSE(input.minimized());
}

}  // namespace
