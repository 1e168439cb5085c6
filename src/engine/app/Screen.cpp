/*
 * Keeps one process-wide record of the screen's size, fullscreen flag and dpi, filled from the
 * launch options on first use and changed afterwards through the setters.
 */
#include "engine/app/Screen.hpp"

#include "engine/app/Launch.hpp"

namespace th {

namespace {
struct State {
    int w = 0, h = 0;
    bool full = false;
    float dpi = 96;
};
State& st() {
    static State s;
    // Width 0 marks a record not yet filled. SetSize refuses zero, so it cannot bring the launch
    // values back.
    if (s.w == 0) {
        s.w = launchOptions().width;
        s.h = launchOptions().height;
        s.full = launchOptions().fullscreen;
    }
    return s;
}
}  // namespace

int Screen::width() { return st().w; }
int Screen::height() { return st().h; }
void Screen::SetSize(int w, int h) {
    if (w > 0 && h > 0) {
        st().w = w;
        st().h = h;
    }
}
bool Screen::fullScreen() { return st().full; }
void Screen::SetFullScreen(bool on) { st().full = on; }
float Screen::dpi() { return st().dpi; }
void Screen::SetDpi(float d) {
    if (d > 0) st().dpi = d;
}

}  // namespace th
