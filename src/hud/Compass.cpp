/*
 * Builds a row of compass marks once and slides them as the main camera turns. Start creates 24
 * marks, and LateUpdate turns each bearing into a place on the strip through Place, then does the
 * same for the goal's marker. Headings and bearings come from the functions shared with the goal
 * hint, so both displays agree on north.
 */
#include "hud/Compass.hpp"

#include "core/GameManager.hpp"
#include "engine/render/Camera.hpp"
#include "hud/Goal.hpp"

namespace th {

void CompassStrip::AddMark(float bearing, bool letter, const char* text) {
    GameObject* g = GameObject::Create(letter ? text : "Tick", *gameObject()->scene());
    g->setLayer(gameObject()->layer());
    g->transform()->SetParent(transform(), false);
    auto* rect = g->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    Graphic* graphic = nullptr;
    if (letter) {
        rect->sizeDelta = {70, 40};
        auto* t = g->AddComponent<Text>();
        t->text = text;
        // A second character tells the two-letter points from the main ones: "N" gets the full
        // size in bold, "NE" gets 0.8 of it.
        t->fontSize = text[1] ? fontSize * 0.8f : fontSize;  // the main points larger
        t->bold = !text[1];
        graphic = t;
    } else {
        rect->sizeDelta = {3, 12};
        rect->anchorMin = rect->anchorMax = {0.5f, 0};
        rect->pivot = {0.5f, 0};
        rect->anchoredPosition = {0, 6};
        graphic = g->AddComponent<Image>();
    }
    graphic->raycastTarget = false;
    graphic->color = markColor;
    marks_.push_back({rect, graphic, bearing});
}

void CompassStrip::Start() {
    static const char* const names[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (int i = 0; i < 24; ++i) {
        float b = i * 15.0f;
        // Every third mark is a named point, as 45 degrees is three steps of 15: i = 9 gives
        // bearing 135 and names[3], "SE".
        if (i % 3 == 0) AddMark(b, true, names[i / 3]);
        else AddMark(b, false, nullptr);
    }
    // The goal's marker is drawn over the marks.
    if (RectTransform* marker = goalMarker.get()) marker->transform()->SetAsLastSibling();
}

float CompassStrip::Place(float bearing, float heading) const {
    // DeltaAngle takes the short way round, so north is no seam: with a span of 150, heading 350
    // and bearing 20 give 30 / 75 = 0.4.
    return Mathf::DeltaAngle(heading, bearing) / (span * 0.5f);
}

void CompassStrip::LateUpdate() {
    Camera* cam = Camera::main();
    auto* own = GetComponent<RectTransform>();
    if (!cam || !own) return;
    float heading = ViewHeading(*cam->transform());
    float half = own->rect().width * 0.5f;
    for (Mark& m : marks_) {
        RectTransform* r = m.rect.get();
        Graphic* g = m.graphic.get();
        if (!r || !g) continue;
        float at = Place(m.bearing, heading);
        // Marks fade out towards the ends and are gone past them.
        Color c = markColor;
        // Full strength up to 0.75 of the half width, half strength at 0.875, nothing from 1 on.
        c.a *= 1 - Mathf::SmoothStep(0, 1, Mathf::InverseLerp(0.75f, 1, std::fabs(at)));
        g->color = c;
        r->anchoredPosition = {at * half, r->anchoredPosition.y};
    }
    Vector3 goal;
    GameManager* gm = GameManager::instance.get();
    bool shown = CurrentGoal(goal) && gm && gm->playerTransform;
    if (RectTransform* marker = goalMarker.get()) {
        marker->gameObject()->SetActive(shown);
        if (shown) {
            float bearing = Bearing(gm->playerTransform->position(), goal);
            // Only the place is clamped; the label below still names the true bearing, even for a
            // goal behind the player.
            float at = Mathf::Clamp(Place(bearing, heading), -1.0f, 1.0f);
            marker->anchoredPosition = {at * half, marker->anchoredPosition.y};
            if (Text* label = goalLabel.get()) label->text = CompassPoint(bearing);
        }
    }
}

TH_REGISTER(CompassStrip)

}  // namespace th
