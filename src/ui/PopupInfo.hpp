#pragma once
#include <string>

#include "engine/Engine.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// The message panel: shows a text, holds it, fades it and hides itself
// ("YOU OUT OF FUEL\n CALL RESCUE").
class PopupInfo : public MonoBehaviour {
    TH_COMPONENT(PopupInfo, MonoBehaviour)
    Ref<Text> label;
    float show_time = 2;   // seconds the message is held before fading
    float flash_time = 1;  // the alpha is the remaining time divided by this

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("label", label);
        v.field("show_time", show_time);
        v.field("flash_time", flash_time);
        v.method("Show", &PopupInfo::Show);
        v.method("ShowTimeIndependent", &PopupInfo::ShowTimeIndependent);
    }

    // On game time; a message already showing stays and this one is dropped.
    void Show(const std::string& text);
    // On real time, replacing any message showing.
    void ShowTimeIndependent(const std::string& text);

private:
    void Begin(const std::string& text);
    void SetAlpha(float a);
    Coroutine Display(bool realTime);
    CoroutineHandle routine_;
};

}  // namespace th
