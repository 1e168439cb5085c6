#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// The message panel that shows a task's text. Hiding it is left to the
// panel's own controls.
class TextManager : public MonoBehaviour {
    TH_COMPONENT(TextManager, MonoBehaviour)
    Ref<GameObject> textObject;  // the panel
    Ref<Text> textMessage;       // found in the panel when the component starts

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("textObject", textObject);
        v.field("textMessage", textMessage);
        v.method("ShowText", &TextManager::ShowText);
    }

    void Start() override;
    // Shows the panel with `text`; an empty text shows nothing.
    void ShowText(const std::string& text);
};

}  // namespace th
