#pragma once

namespace th {

// The size of the game's screen in pixels: the window, the offscreen target,
// or in a headless run the size asked for on the command line.
struct Screen {
    static int width();
    static int height();
    static void SetSize(int width, int height);
    static bool fullScreen();
    static void SetFullScreen(bool on);  // the window follows when there is one
    static float dpi();  // of the display the window is on; 96 offscreen and headless
    static void SetDpi(float dpi);
};

}  // namespace th
