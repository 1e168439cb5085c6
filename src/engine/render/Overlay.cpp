/*
 * Keeps a list of draw callbacks sorted by order and runs them on request. The list, the fonts and
 * the active flag share one state object, created on first use.
 */
#include "engine/render/Overlay.hpp"

#include <algorithm>
#include <vector>

namespace th::overlay {

namespace {
struct Entry {
    int order;
    std::function<void()> draw;
};
struct State {
    std::vector<Entry> entries;
    bool active = false;
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    float loadSize = 48;
};
State& st() {
    static State s;
    return s;
}
}  // namespace

void Add(int order, std::function<void()> draw) {
    auto& e = st().entries;
    e.push_back({order, std::move(draw)});
    // A stable sort keeps callbacks of equal order in the sequence they were added.
    std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
}
void RunAll() {
    // Runs over a copy, so a callback may call Add; the new entry joins the next run.
    auto copy = st().entries;
    for (auto& e : copy) e.draw();
}
bool active() { return st().active; }
void SetActive(bool on) { st().active = on; }
ImFont* font(bool bold) { return bold && st().bold ? st().bold : st().regular; }
void SetFonts(ImFont* regular, ImFont* bold) {
    st().regular = regular;
    st().bold = bold;
}
float fontLoadSize() { return st().loadSize; }
void SetFontLoadSize(float px) { st().loadSize = px; }

}  // namespace th::overlay
