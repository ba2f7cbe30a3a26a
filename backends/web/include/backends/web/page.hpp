#pragma once
// What the game asks of the page around it: the address's parameters, the browser's online
// state, opening an address in a new tab, keeping the store's folder in the browser's storage,
// the canvas's size, and handing a run's result to whoever watches the page (a test).
#include <string>
#include <string_view>

namespace backends::web {

// A parameter of the page's address (?scene=ToiletClean&seed=3), or empty.
std::string pageParam(std::string_view name);
bool pageHasParam(std::string_view name);
// navigator.onLine.
bool browserOnline();
// The device's memory as the browser tells it (navigator.deviceMemory, in steps up to 8 GB;
// 4 GB where the browser does not say).
int deviceMemoryMb();
// Opens `url` in a new tab; false when the browser refused (a pop-up blocker).
bool openInNewTab(std::string_view url);
// Copies the store's folder into the browser's storage (IndexedDB), after the store committed.
void persistStore();
// Milliseconds of the page's clock (performance.now()).
double pageNowMs();
// Sizes the canvas's drawing buffer to its size on screen times the device pixel ratio, but
// never with the picture in it larger than the art's 1080x1920 (a phone at 3x would draw a
// third more pixels than the art has), and answers it.
void canvasSize(int& width, int& height);
// Whether the page is out of the player's sight: hidden (another tab, the phone's home screen,
// a locked screen) or covered by the hint to turn a phone upright.
bool pageAway();
// Marks the first frame drawn (window.spotlessFirstFrameMs) and each frame's start
// (window.spotlessFrames, the last few hundred), for measuring start-up and frame rate.
void markFirstFrame();
void markFrame(double nowMs);
// Publishes the result of a run as window.spotlessResult (JSON text) and prints it.
void publishResult(const std::string& json);

}  // namespace backends::web
