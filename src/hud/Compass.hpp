#pragma once
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/UI.hpp"

namespace th {

// A strip under the goal banner that turns with the view: the compass points
// and a tick every 15 degrees slide across it, and a marker naming the goal's
// bearing ("NNE") stands at that bearing, at the nearer end when the goal is
// out of the strip.
class CompassStrip : public MonoBehaviour {
    TH_COMPONENT(CompassStrip, MonoBehaviour)
    float span = 150;  // degrees across the strip
    float fontSize = 24;
    Color markColor{0.93f, 0.95f, 0.96f, 1};
    Ref<RectTransform> goalMarker;
    Ref<Text> goalLabel;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("span", span);
        v.field("fontSize", fontSize);
        v.field("markColor", markColor);
        v.field("goalMarker", goalMarker);
        v.field("goalLabel", goalLabel);
    }

    // Where a bearing sits on the strip: -1 at the left end, 1 at the right, beyond outside.
    float Place(float bearing, float heading) const;

    void Start() override;
    void LateUpdate() override;

private:
    struct Mark {
        Ref<RectTransform> rect;
        Ref<Graphic> graphic;
        float bearing = 0;
    };
    void AddMark(float bearing, bool letter, const char* text);
    std::vector<Mark> marks_;
};

}  // namespace th
