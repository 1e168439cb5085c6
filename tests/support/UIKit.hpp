#pragma once
// A small interface built in code for the UI tests: a 1920 x 1080 screen
// (one canvas unit a pixel), a canvas, an event system, and helpers that
// place rects by their centre.
#include <string>
#include <vector>

#include "engine/app/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Slider.hpp"
#include "support/TestWorld.hpp"

namespace th::test {

// Writes every pointer event it gets into a shared log as "name:Event".
class PointerLog : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
    TH_COMPONENT(PointerLog, MonoBehaviour)
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void note(const char* what) { log().push_back(gameObject()->name() + ":" + what); }
    void OnPointerDown(PointerEventData&) override { note("Down"); }
    void OnPointerUp(PointerEventData&) override { note("Up"); }
    void OnPointerClick(PointerEventData&) override { note("Click"); }
    void OnBeginDrag(PointerEventData&) override { note("BeginDrag"); }
    void OnDrag(PointerEventData&) override { note("Drag"); }
    void OnEndDrag(PointerEventData&) override { note("EndDrag"); }
};

class UIKit {
public:
    explicit UIKit(TestWorld& w, int screenW = 1920, int screenH = 1080);
    ~UIKit();

    // A rect of `size` centred at `center` (canvas units from the lower left of its parent).
    GameObject* Rect(const std::string& name, Vector2 center, Vector2 size, GameObject* parent = nullptr);
    Image* Panel(const std::string& name, Vector2 center, Vector2 size, GameObject* parent = nullptr);
    Button* MakeButton(const std::string& name, Vector2 center, Vector2 size = {200, 100}, GameObject* parent = nullptr);
    // A vertical lever: a 100 x 400 track with a handle, value 0.5.
    Scrollbar* MakeLever(const std::string& name, Vector2 center);

    // One finger down at `p`, held for a frame, then up, through Input and the frames.
    void Tap(Vector2 p, int finger = 0);

    GameObject* canvas = nullptr;
    EventSystem* eventSystem = nullptr;

private:
    TestWorld& w_;
};

}  // namespace th::test
