#pragma once
// Platform-internal: the 2D layer drawn over the 3D image with Dear ImGui's
// draw lists (the game's UI, the debug overlay, the console). Only platform
// .cpp files include this; game code never sees ImGui.
#include <functional>

struct ImFont;

namespace th::overlay {

// Called once per rendered frame between ImGui's NewFrame and Render, lowest order first.
void Add(int order, std::function<void()> draw);
// The renderer calls this inside its ImGui frame.
void RunAll();
// True while an ImGui context renders frames (a window or offscreen); false in headless runs.
bool active();
void SetActive(bool on);
// DejaVu Sans regular and bold, loaded large so scaled text stays crisp.
ImFont* font(bool bold = false);
void SetFonts(ImFont* regular, ImFont* bold);
// The size fonts were loaded at, in pixels.
float fontLoadSize();
void SetFontLoadSize(float px);

}  // namespace th::overlay
