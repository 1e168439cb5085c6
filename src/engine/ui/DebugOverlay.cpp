/*
 * Draws the developer windows over the game and routes typed text into fields and console
 * commands. A boot hook installs one overlay callback, which calls Draw on the single shared
 * instance whenever a world exists. Draw handles the toggle keys first, then the open windows, and
 * last tells the input system what the overlay captures. The hierarchy sets selected_, which the
 * inspector reads. Console lines and the field being edited are kept in members, because ImGui
 * windows are rebuilt from scratch each frame.
 */
#include "engine/ui/DebugOverlay.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

#include "engine/app/Application.hpp"
#include "engine/app/Launch.hpp"
#include "engine/app/Screen.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/loop/Console.hpp"
#include "engine/render/Overlay.hpp"
#include "engine/scene/Scene.hpp"

namespace th::debug {

namespace {

const ImVec4 kGrey(0.55f, 0.58f, 0.6f, 1), kRed(1, 0.45f, 0.4f, 1), kYellow(1, 0.85f, 0.4f, 1),
    kCommand(0.6f, 0.8f, 1, 1);

float io_height(float share) { return ImGui::GetIO().DisplaySize.y * share; }

// Brings text to a size of 18 whatever size the font was loaded at: 36 gives a scale of 0.5. It
// acts on the current window, so it has to come after Begin.
void sizeFont() { ImGui::SetWindowFontScale(18.0f / std::max(1.0f, overlay::fontLoadSize())); }

}  // namespace

std::string FieldText(const Component& c, const FieldDesc& f) {
    Value v = Console::ReadField(c, f);
    // Strings skip Dump so that the text shown can be handed back to SetFieldText unchanged.
    return v.isString() ? v.asString() : v.Dump();
}

bool SetFieldText(Component& c, const FieldDesc& f, const std::string& text, std::string& error) {
    // A string field takes the text as it stands; everything else reads like a console value.
    Value v = f.ops && f.ops->name() == "string" ? Value(text) : Console::ParseLiteral(text);
    return Console::WriteField(c, f, v, error);
}

std::vector<std::string> FrameStatLines(World& w, float dt) {
    std::vector<std::string> out;
    char buf[160];
    // A dt of 0.02 reads as 50.0 fps and 20.00 ms; zero shows 0 fps instead of dividing by it.
    std::snprintf(buf, sizeof buf, "%.1f fps (%.2f ms a frame)", dt > 0 ? 1.0 / dt : 0.0, dt * 1000.0);
    out.emplace_back(buf);
    const auto& ms = w.stats.frameMs;
    if (!ms.empty()) {
        // Sorts a copy of at most the last 240 samples, leaving the recorded order alone. The
        // median is the element at half the size, so four samples give the third smallest, and the
        // last element is the worst.
        std::vector<float> tail(ms.end() - std::min<size_t>(ms.size(), 240), ms.end());
        std::sort(tail.begin(), tail.end());
        std::snprintf(buf, sizeof buf, "cpu ms: median %.2f, worst %.2f (last %zu frames)", tail[tail.size() / 2],
                      tail.back(), tail.size());
        out.emplace_back(buf);
    }
    std::snprintf(buf, sizeof buf, "frames %lld, fixed steps %lld", static_cast<long long>(w.stats.frames),
                  static_cast<long long>(w.stats.fixedSteps));
    out.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "game time %.2f s, time scale %g", w.time.time, w.time.timeScale);
    out.emplace_back(buf);
    std::snprintf(buf, sizeof buf, "objects %zu, screen %dx%d",
                  w.activeScene().objectCount() + w.persistentScene().objectCount(), Screen::width(), Screen::height());
    out.emplace_back(buf);
    w.CollectSystemStats();
    for (auto& [k, v] : w.stats.counters) out.push_back(k + ": " + FormatDouble(v));
    return out;
}

DebugOverlay& DebugOverlay::Get() {
    static DebugOverlay o;
    return o;
}

void DebugOverlay::Install() {
    static bool done = false;
    // A second callback would draw everything twice and flip each toggle key twice in one frame,
    // cancelling it.
    if (done) return;
    done = true;
    overlay::Add(1000, [] {
        // Asked anew on each call, since there may be no current world.
        if (World* w = World::current()) Get().Draw(*w);
    });
}

void DebugOverlay::Run(const std::string& line) {
    lines_.push_back({"> " + line, 0});
    // Repeating the same command in a row stores it once, so the arrow keys don't step through
    // copies.
    if (typed_.empty() || typed_.back() != line) typed_.push_back(line);
    // Back to "not browsing", so the next Up starts at the newest command.
    historyPos_ = -1;
    ConsoleResult r = Console::Execute(line);
    size_t start = 0;
    // Splits the output into one entry per line. "a\nb\n" gives "a" and "b" with no empty entry at
    // the end, while blank lines in the middle are kept.
    while (start < r.output.size()) {
        size_t nl = r.output.find('\n', start);
        if (nl == std::string::npos) nl = r.output.size();
        lines_.push_back({r.output.substr(start, nl - start), 1});
        start = nl + 1;
    }
    if (!r.ok) lines_.push_back({r.error, 2});
    if (r.quit) Application::Quit();
    // Keeps the newest 500 entries, since the console draws all of them every frame.
    if (lines_.size() > 500) lines_.erase(lines_.begin(), lines_.begin() + (lines_.size() - 500));
}

void DebugOverlay::Draw(World& w) {
    if (Input::GetKeyDown(KeyCode::F1)) inspectorOpen = !inspectorOpen;
    if (Input::GetKeyDown(KeyCode::BackQuote)) {
        consoleOpen = !consoleOpen;
        // Asks for keyboard focus only on opening; DrawConsole clears the request once it has
        // served it.
        focusInput_ = consoleOpen;
    }
    // A running average on unscaled time, so pausing the game does not distort it. After a steady
    // 20 ms, a single 100 ms frame moves it to 24 ms.
    smoothedDt_ = smoothedDt_ * 0.95f + w.time.unscaledDeltaTime * 0.05f;
    ImGuiIO& io = ImGui::GetIO();
    if (!io.BackendPlatformName) {
        // No SDL backend feeding ImGui (an offscreen run): give it the mouse ourselves.
        Vector2 m = Input::mousePosition();
        float sx = Screen::width() > 0 ? io.DisplaySize.x / Screen::width() : 1.0f;
        float sy = Screen::height() > 0 ? io.DisplaySize.y / Screen::height() : 1.0f;
        // Input counts y from the bottom and ImGui from the top: on a screen 1080 high, y = 1000
        // becomes 80 before scaling.
        io.MousePos = ImVec2(m.x * sx, (Screen::height() - m.y) * sy);
        for (int b = 0; b < 3; ++b) io.MouseDown[b] = Input::GetMouseButton(b);
    }
    if (inspectorOpen) {
        DrawHierarchy(w);
        DrawInspector();
        DrawStats(w);
    }
    if (consoleOpen) DrawConsole();
    bool open = inspectorOpen || consoleOpen;
    // Runs every frame, also with both windows closed, so that capture is released again. An open
    // console takes the keyboard even without text focus; the inspector takes it only while a text
    // field wants it. The mouse is taken only when ImGui wants it.
    if (InputSystem* in = InputSystem::Of(&w))
        in->SetCaptured(consoleOpen || (open && io.WantTextInput), open && io.WantCaptureMouse,
                        {KeyCode::F1, KeyCode::BackQuote});
}

void DebugOverlay::DrawHierarchy(World& w) {
    // FirstUseEver places a window only when ImGui has no stored position for it, so windows stay
    // where they were dragged.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, io_height(0.55f)), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Hierarchy")) {
        sizeFont();
        for (Scene* s : {&w.activeScene(), &w.persistentScene()}) {
            if (s->roots().empty()) continue;
            ImGui::TextColored(kYellow, "%s", s->name().c_str());
            for (Transform* r : s->roots()) DrawNode(r->gameObject());
        }
    }
    // ImGui requires End even when Begin returned false for a collapsed window.
    ImGui::End();
}

void DebugOverlay::DrawNode(GameObject* g) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    // A leaf loses its arrow but still counts as open, so it too reaches the TreePop below.
    if (g->transform()->childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == g) flags |= ImGuiTreeNodeFlags_Selected;
    if (!g->activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, kGrey);
    // The instance id serves as the ImGui id, so siblings with equal names open and close
    // separately. The style push above and the pop below test the same condition and must stay
    // paired.
    bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<intptr_t>(g->GetInstanceID())), flags, "%s",
                                  g->name().c_str());
    if (!g->activeInHierarchy()) ImGui::PopStyleColor();
    // Checked before the early return, so a collapsed node can be selected too.
    if (ImGui::IsItemClicked()) selected_ = g;
    if (!open) return;
    auto children = g->transform()->children();  // a copy: the hierarchy may change under us
    for (Transform* c : children) DrawNode(c->gameObject());
    ImGui::TreePop();
}

void DebugOverlay::DrawInspector() {
    ImGui::SetNextWindowPos(ImVec2(400, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(520, io_height(0.55f)), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Inspector")) {
        ImGui::End();
        return;
    }
    sizeFont();
    // Read through the Ref on each frame; with nothing selected only the hint is drawn.
    GameObject* g = selected_.get();
    if (!g) {
        ImGui::TextColored(kGrey, "Pick an object in the hierarchy.");
        ImGui::End();
        return;
    }
    bool active = g->activeSelf();
    if (ImGui::Checkbox("##active", &active)) g->SetActive(active);
    ImGui::SameLine();
    ImGui::Text("%s", g->transform()->path().c_str());
    ImGui::TextColored(kGrey, "tag %s, layer %d", g->tag().c_str(), g->layer());
    Transform* t = g->transform();
    // The widgets edit these copies, and a setter runs only when its value was dragged, so just
    // viewing an object leaves its transform untouched.
    Vector3 p = t->localPosition(), e = t->localEulerAngles(), s = t->localScale();
    if (ImGui::DragFloat3("position", &p.x, 0.05f)) t->setLocalPosition(p);
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t->setLocalEulerAngles(e);
    if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t->setLocalScale(s);
    // Goes by index and reads the size each turn, because a method button below may add
    // components.
    for (size_t ci = 0; ci < g->components().size(); ++ci) {
        Component* c = g->components()[ci].get();
        // The transform already has its own controls above.
        if (dynamic_cast<Transform*>(c)) continue;
        const TypeDesc& type = c->typeDesc();
        // Keeps the widgets of two components of the same type apart, as their field names would
        // clash.
        ImGui::PushID(c);
        if (ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            for (const FieldDesc& f : type.fields) {
                // Names one field of one component, such as "42.speed". There is a single
                // editKey_, so one text edit is tracked at a time.
                std::string key = std::to_string(c->GetInstanceID()) + "." + f.name;
                ImGui::PushID(f.name.c_str());
                if (f.ops && f.ops->name() == "bool") {
                    bool b = FieldText(*c, f) == "true";
                    if (ImGui::Checkbox(f.name.c_str(), &b)) SetFieldText(*c, f, b ? "true" : "false", editError_);
                } else {
                    bool editing = editKey_ == key;
                    // The field being edited shows the kept text; every other field shows its live
                    // value, read again each frame.
                    std::string text = editing ? editText_ : FieldText(*c, f);
                    // True only on Enter, so half-typed text does not reach the component.
                    if (ImGui::InputText(f.name.c_str(), &text, ImGuiInputTextFlags_EnterReturnsTrue)) {
                        if (SetFieldText(*c, f, text, editError_)) editError_.clear();
                        else editError_ = f.name + ": " + editError_;
                        // Cleared whether or not the write worked, so the next frame shows the
                        // value the field really holds.
                        editKey_.clear();
                    } else if (ImGui::IsItemActive()) {
                        editKey_ = key;
                        editText_ = text;
                    } else if (editing) {
                        editKey_.clear();  // left without Enter: the edit is dropped
                    }
                }
                ImGui::PopID();
            }
            for (const MethodDesc& m : type.methods) {
                // Only methods without an argument get a button, as there is nowhere to type one.
                if (m.arg != ArgKind::None) continue;
                if (ImGui::SmallButton(m.name.c_str())) World::Guard(m.name.c_str(), c, [&] { m.invoke(c, Value()); });
                // Keeps the buttons in one row; the NewLine after the loop ends it.
                ImGui::SameLine();
            }
            ImGui::NewLine();
        }
        ImGui::PopID();
    }
    // The message outlives the edit that caused it, so it can still be read once the field has
    // gone back to its live value.
    if (!editError_.empty()) ImGui::TextColored(kRed, "%s", editError_.c_str());
    ImGui::End();
}

void DebugOverlay::DrawStats(World& w) {
    // Starts just under the hierarchy: at a height of 1080 that window ends at 604 and this one
    // begins near 616.
    ImGui::SetNextWindowPos(ImVec2(10, io_height(0.57f)), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, io_height(0.3f)), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Frame")) {
        sizeFont();
        for (const std::string& l : FrameStatLines(w, smoothedDt_)) ImGui::TextUnformatted(l.c_str());
    }
    ImGui::End();
}

void DebugOverlay::DrawConsole() {
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.3f, io.DisplaySize.y * 0.62f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * 0.68f, io.DisplaySize.y * 0.36f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Console")) {
        ImGui::End();
        return;
    }
    sizeFont();
    if (ImGui::BeginTabBar("tabs")) {
        if (ImGui::BeginTabItem("Console")) {
            float inputHeight = ImGui::GetFrameHeightWithSpacing();
            // A negative height means "all but this much", which leaves room for the input line
            // below.
            ImGui::BeginChild("lines", ImVec2(0, -inputHeight));
            for (const Line& l : lines_) {
                const ImVec4& col = l.kind == 0 ? kCommand : l.kind == 2 ? kRed : ImGui::GetStyleColorVec4(ImGuiCol_Text);
                ImGui::TextColored(col, "%s", l.text.c_str());
            }
            // Follows new lines only when already at the bottom, so scrolling up to read is not
            // undone.
            if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
            ImGui::EndChild();
            // Captures nothing, as ImGui takes a plain function pointer; the overlay arrives
            // through UserData instead.
            auto callback = [](ImGuiInputTextCallbackData* d) -> int {
                auto* self = static_cast<DebugOverlay*>(d->UserData);
                // A nonzero result drops the character, so the key that toggles the console is not
                // typed into it.
                if (d->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) return d->EventChar == '`';
                if (d->EventFlag != ImGuiInputTextFlags_CallbackHistory || self->typed_.empty()) return 0;
                int n = static_cast<int>(self->typed_.size());
                int& pos = self->historyPos_;
                // With three commands, Up goes from -1 to 2, 1 and 0 and stays there. Down past
                // the newest returns to -1.
                if (d->EventKey == ImGuiKey_UpArrow) pos = pos < 0 ? n - 1 : std::max(0, pos - 1);
                else if (d->EventKey == ImGuiKey_DownArrow) pos = pos < 0 ? -1 : (pos + 1 >= n ? -1 : pos + 1);
                // Replaces the whole line; at -1 nothing is inserted, which leaves it empty.
                d->DeleteChars(0, d->BufTextLen);
                if (pos >= 0) d->InsertChars(0, self->typed_[pos].c_str());
                return 0;
            };
            ImGui::SetNextItemWidth(-1);
            if (focusInput_) {
                ImGui::SetKeyboardFocusHere();
                focusInput_ = false;
            }
            ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
                                        ImGuiInputTextFlags_CallbackCharFilter;
            if (ImGui::InputText("##line", &input_, flags, callback, this)) {
                if (!input_.empty()) Run(input_);
                input_.clear();
                // Enter gives up the focus, and -1 hands it back to the widget just drawn, so
                // commands can be typed one after another.
                ImGui::SetKeyboardFocusHere(-1);
            }
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Log")) {
            ImGui::BeginChild("log");
            const auto& log = Debug::captured();
            // Shows the last 300 entries: 1000 start at index 700. The comparison comes first
            // because the unsigned subtraction would wrap on a shorter log.
            for (size_t i = log.size() > 300 ? log.size() - 300 : 0; i < log.size(); ++i) {
                const LogEntry& e = log[i];
                ImVec4 col = e.level == LogLevel::Error     ? kRed
                             : e.level == LogLevel::Warning ? kYellow
                                                            : ImGui::GetStyleColorVec4(ImGuiCol_Text);
                ImGui::TextColored(col, "%s", e.text.c_str());
            }
            if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

namespace {
void bootOverlay(World&, const LaunchOptions& o) {
    // A headless run installs no callback, so nothing of the overlay is drawn there.
    if (!o.headless) DebugOverlay::Install();
}
// Registers through its constructor, so nothing else in this file has to call bootOverlay.
const BootHookRegistrar g_overlayBoot(40, "debug overlay", bootOverlay);
}  // namespace

}  // namespace th::debug
