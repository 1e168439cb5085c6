#pragma once
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// Messages to the player about their progress (a damaged file mended, saving
// that fails and comes back), shown one after another over any scene by the
// notice banner. Senders write their own log lines.
struct Notices {
    static void Post(const std::string& text);
    // Takes the oldest message not shown yet.
    static bool Next(std::string& text);
    static const std::vector<std::string>& waiting();
    static void Clear();
};

// The banner that shows the notices, each for `showTime` seconds of real
// time (the game may be paused under it). It lives on the player state's
// object, so it goes on across scene loads.
class NoticeBanner : public MonoBehaviour {
    TH_COMPONENT(NoticeBanner, MonoBehaviour)
    Ref<GameObject> box;
    Ref<Text> label;
    float showTime = 6;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("box", box);
        v.field("label", label);
        v.field("showTime", showTime);
    }

    // One banner shows the notices: the first alive. A second one, on a
    // player state that is about to remove itself, takes none of them.
    void Awake() override;
    void Update() override;

private:
    static Ref<NoticeBanner> current_;
    float left_ = 0;
};

}  // namespace th
