#pragma once
// The map the player reads: a picture of the whole map taken from above once,
// laid on a plane that only the map cameras see, with the fog drawn over it by
// each camera's FogOfWarSecondary. The map screen shows all of it, zoomed and
// panned; the minimap a corner of the HUD round the player.
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Graphic.hpp"

namespace th {

// Takes the picture: its camera, over the whole map, draws once into a
// texture that the plane's material shows.
class MapPicture : public MonoBehaviour {
    TH_COMPONENT(MapPicture, MonoBehaviour)
    Ref<Camera> pictureCamera;
    Ref<MeshRenderer> plane;
    int resolution = 2048;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("pictureCamera", pictureCamera);
        v.field("plane", plane);
        v.field("resolution", resolution);
        v.method("Take", &MapPicture::Take);
    }
    void LateUpdate() override;
    // Draws the picture now (nothing in a headless run).
    void Take();
    const std::shared_ptr<RenderTexture>& picture() const { return picture_; }

private:
    std::shared_ptr<RenderTexture> picture_;
    bool taken_ = false;
};

// The places a map marks besides the player and the goal: task givers,
// stations and reset points.
struct MapMarks {
    TH_RECORD(MapMarks)
    std::vector<Ref<Transform>> taskGivers;
    std::vector<Ref<Transform>> stations;  // fuel
    std::vector<Ref<Transform>> repairStations;
    std::vector<Ref<Transform>> resetPoints;

    template <class V>
    void Reflect(V& v) {
        v.field("taskGivers", taskGivers);
        v.field("stations", stations);
        v.field("repairStations", repairStations);
        v.field("resetPoints", resetPoints);
    }
};

// The map screen: its key, a gamepad button or the HUD's button open it and
// pause the game; the mouse wheel, a pinch, the zoom keys or the right stick
// zoom; a drag, the arrow keys or the left stick pan; the key again, Cancel
// or the close button shut it and the game runs on.
class MapScreen : public MonoBehaviour {
    TH_COMPONENT(MapScreen, MonoBehaviour)
    Ref<GameObject> panel;
    Ref<Camera> mapCamera;
    Ref<RectTransform> icons;  // covers the map's view; icons are laid out in it
    Ref<RectTransform> playerIcon;
    std::vector<Ref<GameObject>> hiddenWhileOpen;  // the minimap, the map's own button
    Ref<RectTransform> goalIcon, giverIcon, stationIcon, repairIcon, resetIcon;  // templates, hidden
    Ref<Text> explored;
    Ref<Text> headingLabel;
    MapMarks marks;
    std::string key = "Map";
    std::string zoomAxis = "MapZoom";
    float minHalfHeight = 40;  // metres of map from the middle to the top edge, zoomed in fully

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("panel", panel);
        v.field("mapCamera", mapCamera);
        v.field("icons", icons);
        v.field("playerIcon", playerIcon);
        v.field("hiddenWhileOpen", hiddenWhileOpen);
        v.field("goalIcon", goalIcon);
        v.field("giverIcon", giverIcon);
        v.field("stationIcon", stationIcon);
        v.field("repairIcon", repairIcon);
        v.field("resetIcon", resetIcon);
        v.field("explored", explored);
        v.field("headingLabel", headingLabel);
        v.field("marks", marks);
        v.field("key", key);
        v.field("zoomAxis", zoomAxis);
        v.field("minHalfHeight", minHalfHeight);
        v.method("Open", &MapScreen::Open);
        v.method("Close", &MapScreen::Close);
        v.method("Toggle", &MapScreen::Toggle);
        v.method("ZoomIn", &MapScreen::ZoomIn);
        v.method("ZoomOut", &MapScreen::ZoomOut);
        v.method("ToggleMinimapHeading", &MapScreen::ToggleMinimapHeading);
    }

    void Start() override;
    void Update() override;

    void Open();
    void Close();
    void Toggle() { isOpen() ? Close() : Open(); }
    void ZoomIn() { Zoom(1 / 1.5f); }
    void ZoomOut() { Zoom(1.5f); }
    void ToggleMinimapHeading();
    bool isOpen() const { return panel && panel->activeSelf(); }

    // The view: the map-plane point in the middle and half the height shown, in metres.
    Vector2 centre;
    float halfHeight = 512;
    void Zoom(float factor);
    void Pan(Vector2 metres);
    // Where a world point shows on the screen while the map is open, in pixels.
    Vector2 ScreenPointOf(Vector3 world) const;

private:
    void FinishClosing();
    float viewPixels() const;
    void Place();
    void HandleInput(float dt);
    void LayOutIcons();
    RectTransform* Icon(std::vector<Ref<RectTransform>>& pool, size_t i, const Ref<RectTransform>& tmpl);
    float mapSize() const;
    Vector2 mapOffset() const;

    std::vector<Ref<RectTransform>> giverIcons_, stationIcons_, repairIcons_, resetIcons_;
    Vector2 lastMouse_;
    bool dragging_ = false;
    bool closing_ = false;
    float pinch_ = 0;
    std::vector<Ref<Canvas>> hidden_;
};

// Where the running mission or free-ride task sends the player; false when
// nowhere (between tasks, or a task without a zone).
bool MapGoal(Vector3& position);

// Only the vehicle being driven clears the fog: its unit runs, the parked
// vehicles' units rest (free ride parks every vehicle of the table at the base).
class DrivenVehicleFog : public MonoBehaviour {
    TH_COMPONENT(DrivenVehicleFog, MonoBehaviour)
    void LateUpdate() override;

private:
    Ref<Transform> driven_;
};

// The HUD's minimap: its camera rides over the player inside `frame`, north up
// or turning with the vehicle (the stored setting "MinimapHeadingUp").
class Minimap : public MonoBehaviour {
    TH_COMPONENT(Minimap, MonoBehaviour)
    Ref<Camera> minimapCamera;
    Ref<RectTransform> frame;
    Ref<RectTransform> playerIcon;
    Ref<RectTransform> north;  // the N on the rim
    float halfHeight = 90;      // metres from the player to the frame's edge

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("minimapCamera", minimapCamera);
        v.field("frame", frame);
        v.field("playerIcon", playerIcon);
        v.field("north", north);
        v.field("halfHeight", halfHeight);
    }

    static constexpr const char* kHeadingUpKey = "MinimapHeadingUp";
    static bool headingUp() { return PlayerPrefs::GetInt(kHeadingUpKey, 0) != 0; }
    static void setHeadingUp(bool on);

    void LateUpdate() override;
    void OnDisable() override;
};

}  // namespace th
