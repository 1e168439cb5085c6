#pragma once
// Platform-internal: the full-screen panel the local ad SDK shows its adverts
// on, built from assets/prefabs/ui/local_advert.json. While it is up, it
// covers the game's interface (pointers land on its backdrop) and the game's
// controls take no keys, so the key that closes the advert does nothing else.
#include <vector>

#include "engine/scene/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace th {
class Button;
class Text;
}  // namespace th

namespace th::ads {

class LocalAds;

class AdPanel {
public:
    // Once a frame, after the SDK's clock: shows, updates or hides the panel.
    void Sync(LocalAds& sdk);
    GameObject* root() const { return root_.get(); }

private:
    bool Build();
    void Show(const LocalAds& sdk);
    void LockGameControls();
    void UnlockGameControls();

    Ref<GameObject> root_;
    Ref<Text> kind_, tagline_, countdown_;
    Ref<Button> close_;
    Ref<GameObject> closeIcon_;
    bool buildFailed_ = false;
    bool shown_ = false;
    CanvasLock lock_;
};

}  // namespace th::ads
