/*
 * Passes each request to a C function that the page's script supplies, converting strings, int
 * flags and output references on the way and keeping no state of its own.
 */
#include "backends/web/page.hpp"

#include <cstdlib>

// Implemented in page/spotless_library.js.
extern "C" {
// Null means no value; otherwise the caller owns the string and must free it.
char* spotless_page_param(const char* name);
int spotless_page_online();
int spotless_page_memory_mb();
int spotless_page_open(const char* url);
void spotless_page_persist();
double spotless_page_now();
void spotless_page_canvas_size(int* width, int* height);
int spotless_page_away_now();
void spotless_page_result(const char* json);
void spotless_page_first_frame();
void spotless_page_frame(double nowMs);
}

namespace backends::web {

std::string pageParam(std::string_view name) {
    // A string_view need not end in a zero byte, so a terminated copy is passed on.
    const std::string n(name);
    char* v = spotless_page_param(n.c_str());
    if (!v) return {};
    std::string out(v);
    std::free(v);
    return out;
}

// Counts an empty string as present, which pageParam's result cannot tell from a missing one.
bool pageHasParam(std::string_view name) {
    const std::string n(name);
    char* v = spotless_page_param(n.c_str());
    std::free(v);
    return v != nullptr;
}

bool browserOnline() { return spotless_page_online() != 0; }

int deviceMemoryMb() { return spotless_page_memory_mb(); }

bool openInNewTab(std::string_view url) {
    const std::string u(url);
    return spotless_page_open(u.c_str()) != 0;
}

void persistStore() { spotless_page_persist(); }

double pageNowMs() { return spotless_page_now(); }

void canvasSize(int& width, int& height) { spotless_page_canvas_size(&width, &height); }

bool pageAway() { return spotless_page_away_now() != 0; }

void markFirstFrame() { spotless_page_first_frame(); }

void markFrame(double nowMs) { spotless_page_frame(nowMs); }

// The pointer is only lent: it stays valid while the caller's string lives unchanged.
void publishResult(const std::string& json) { spotless_page_result(json.c_str()); }

}  // namespace backends::web
