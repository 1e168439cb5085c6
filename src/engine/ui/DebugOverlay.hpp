#pragma once
// Platform-internal: the developer overlay drawn with ImGui windows over the
// game. F1 shows the scene hierarchy, an inspector of the selected object's
// components (every reflected field, editable as text) and the frame
// statistics; the backquote key opens the console.
#include <string>
#include <vector>

#include "engine/loop/World.hpp"
#include "engine/scene/GameObject.hpp"

namespace th::debug {

// A field as the inspector shows it: the value a scene file would hold
// (JSON; strings bare, references as object paths).
std::string FieldText(const Component& c, const FieldDesc& f);
// Reads text typed into the inspector the way the console reads a value;
// false with the reason when it does not fit the field.
bool SetFieldText(Component& c, const FieldDesc& f, const std::string& text, std::string& error);
// The frame statistics, one line each.
std::vector<std::string> FrameStatLines(World& w, float smoothedDt);

class DebugOverlay {
public:
    static DebugOverlay& Get();
    // Draws over every rendered frame from now on (once per process).
    static void Install();
    // Inside an ImGui frame: the toggles, the open windows, and who gets the keyboard and mouse.
    void Draw(World& w);

    bool inspectorOpen = false;
    bool consoleOpen = false;
    // Runs a console line and keeps it with its output in the console's history.
    void Run(const std::string& line);

    struct Line {
        std::string text;
        int kind;  // 0 command, 1 output, 2 error
    };
    const std::vector<Line>& history() const { return lines_; }

private:
    void DrawHierarchy(World& w);
    void DrawNode(GameObject* g);
    void DrawInspector();
    void DrawStats(World& w);
    void DrawConsole();

    Ref<GameObject> selected_;
    std::vector<Line> lines_;
    std::vector<std::string> typed_;  // commands entered, for the arrow keys
    int historyPos_ = -1;
    std::string input_;
    bool focusInput_ = false;
    std::string editKey_, editText_, editError_;
    float smoothedDt_ = 1.0f / 60;
};

}  // namespace th::debug
