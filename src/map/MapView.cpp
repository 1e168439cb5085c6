/*
 * Runs the map the player reads. A picture of the ground is drawn once onto a plane, and the map
 * screen and the minimap each aim an orthographic camera straight down at it. While the map screen
 * is open, each frame turns input into `centre` and `halfHeight`, places the camera from them and
 * then lays out the icons through that camera, so this order matters. Opening stops game time and
 * hides other canvases; closing is only requested at first and carried out in the next Update.
 */
#include "map/MapView.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameManager.hpp"
#include "core/PlayerData.hpp"
#include "core/SceneLinks.hpp"
#include "core/Task.hpp"
#include "engine/app/Screen.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Light.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "map/FogOfWar.hpp"
#include "map/FogOfWarUnit.hpp"

namespace th {

namespace {
Transform* playerTransform() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->playerTransform.get() : nullptr;
}
// Degrees clockwise from north, which is +z: a forward of (1, 0, 0) gives 90.
float yawOf(const Transform& t) {
    Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}
void setRotationZ(RectTransform& r, float degrees) { r.transform()->setLocalEulerAngles({0, 0, degrees}); }
}  // namespace

// Free ride and missions keep their task and its zone object in different places, so the regime
// picks both. A task of radius 0 counts as having no zone. `position` is written only when the
// result is true.
bool MapGoal(Vector3& position) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return false;
    bool free = PlayerData::GameRegime() == GameRegime::Free;
    const Task* task = nullptr;
    if (free) {
        if (IFreeRideTasks* fr = gm->freeRide()) task = fr->RunningTask();
    } else if (IMissions* m = gm->missions()) {
        task = &m->CurrentTask();
    }
    GameObject* zone = free ? gm->freeRideTaskController.get() : gm->taskController.get();
    if (!task || task->radius == 0 || !zone) return false;
    position = zone->transform()->position();
    return true;
}

// ---------------------------------------------------------------- the picture

void MapPicture::LateUpdate() {
    if (!taken_) Take();
}

void MapPicture::Take() {
    // Set before the camera check, so a missing camera is not tried again every frame. A direct
    // call still draws again, into the same texture.
    taken_ = true;
    Camera* cam = pictureCamera.get();
    if (!cam) return;
    if (!picture_) {
        picture_ = std::make_shared<RenderTexture>(resolution, resolution, 24);
        picture_->name = "MapPicture";
        picture_->wrapMode = TextureWrapMode::Clamp;
    }
    cam->targetTexture = picture_;
    // Seen from above the haze of distance would cover everything.
    bool haze = RenderSettings::fog();
    // The haze is a global setting, so it is put back right after the draw for the other cameras.
    RenderSettings::setFog(false);
    cam->Render();
    RenderSettings::setFog(haze);
    if (MeshRenderer* r = plane.get())
        if (auto m = r->material()) m->SetTexture("_MainTex", picture_);
}

// ---------------------------------------------------------------- the map screen

float MapScreen::mapSize() const {
    FogOfWar* fog = FogOfWar::current.get();
    return fog ? fog->mapSize : 1024.0f;
}
Vector2 MapScreen::mapOffset() const {
    FogOfWar* fog = FogOfWar::current.get();
    return fog ? fog->mapOffset : Vector2();
}

// The four templates are only copied from, so they stay hidden; `goalIcon` is not among them
// because it is shown itself.
void MapScreen::Start() {
    if (GameObject* p = panel.get()) p->SetActive(false);
    if (Camera* c = mapCamera.get()) c->setEnabled(false);
    for (auto* t : {&giverIcon, &stationIcon, &repairIcon, &resetIcon})
        if (RectTransform* r = t->get()) r->gameObject()->SetActive(false);
}

void MapScreen::Open() {
    if (isOpen() || closing_) return;
    // Over a stopped game (paused, an end screen, a task's text) the map stays shut.
    if (Time::timeScale() == 0 || !panel) return;
    Time::setTimeScale(0);
    // The other screens' canvases would lie over the map.
    hidden_.clear();
    // The map's own canvas must be left out of the sweep below, or the map would hide itself.
    Canvas* own = panel->GetComponentInParent<Canvas>();
    for (Canvas* c : FindObjectsOfType<Canvas>()) {
        // Canvases that are already off are not recorded, so closing the map cannot switch them
        // on.
        if (c == own || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        Transform* up = c->transform()->parent();
        if (up && up->gameObject()->GetComponentInParent<Canvas>()) continue;  // drawn as part of its parent
        if (c->sortingOrder >= 100) continue;  // loading, notices and adverts stay on top
        c->setEnabled(false);
        hidden_.push_back(c);
    }
    panel->SetActive(true);
    for (auto& g : hiddenWhileOpen)
        if (g) g->SetActive(false);
    if (Camera* c = mapCamera.get()) c->setEnabled(true);
    // Opens on the whole map: a size of 1024 gives a half height of 512 round the map's middle.
    centre = mapOffset();
    halfHeight = mapSize() * 0.5f;
    dragging_ = false;
    pinch_ = 0;
    Place();
    LayOutIcons();
}

void MapScreen::Close() {
    if (!isOpen() || closing_) return;
    // Shut at the start of the next frame, so the key that closed it reaches
    // nothing else on its way down (the pause menu, a control's binding).
    closing_ = true;
}

// Undoes what Open did. The entries are checked because a canvas may have been destroyed while the
// map was open.
void MapScreen::FinishClosing() {
    closing_ = false;
    if (GameObject* p = panel.get()) p->SetActive(false);
    for (auto& g : hiddenWhileOpen)
        if (g) g->SetActive(true);
    if (Camera* c = mapCamera.get()) c->setEnabled(false);
    for (auto& c : hidden_)
        if (c) c->setEnabled(true);
    hidden_.clear();
    Time::setTimeScale(1);
}

void MapScreen::ToggleMinimapHeading() {
    Minimap::setHeadingUp(!Minimap::headingUp());
    // LayOutIcons sets the heading label before it checks whether the map is open, so the label is
    // right even while it is shut.
    LayOutIcons();
}

// A factor below 1 zooms in: 512 times 1/1.5 is about 341. The upper limit lies a little above
// half the map, so a size of 1024 allows 563 and leaves a margin round the edge.
void MapScreen::Zoom(float factor) {
    halfHeight = Mathf::Clamp(halfHeight * factor, minHalfHeight, mapSize() * 0.55f);
    Pan({});
}

// Keeps the middle of the view on the map; the view's edges may pass beyond it. With size 1024 and
// no offset, each coordinate stays within -512 to 512.
void MapScreen::Pan(Vector2 metres) {
    float half = mapSize() * 0.5f;
    Vector2 o = mapOffset();
    centre += metres;
    centre.x = Mathf::Clamp(centre.x, o.x - half, o.x + half);
    centre.y = Mathf::Clamp(centre.y, o.y - half, o.y + half);
}

void MapScreen::Update() {
    // Comes before any key is read, so the frame that finishes closing cannot also open the map
    // again.
    if (closing_) {
        FinishClosing();
        return;
    }
    bool live = GroupStateOf(gameObject()).interactable;
    // Tested before the open check because the same key opens and shuts the map.
    if (live && !key.empty() && Input::GetButtonDown(key)) {
        Toggle();
        return;
    }
    if (!isOpen()) return;
    if (Input::GetButtonDown("Cancel")) {
        Close();
        return;
    }
    // Game time stands still while the map is open, so the unscaled time step is needed for keys
    // and sticks to have an effect.
    HandleInput(Time::unscaledDeltaTime());
    Place();
    LayOutIcons();
}

// At least 1, because the result is used as a divisor.
float MapScreen::viewPixels() const {
    Camera* cam = mapCamera.get();
    return std::max(1.0f, cam ? cam->pixelRect().height : static_cast<float>(Screen::height()));
}

void MapScreen::HandleInput(float dt) {
    // The view's height covers twice `halfHeight`: 512 over 1024 pixels makes one metre per pixel.
    float metresPerPixel = 2 * halfHeight / viewPixels();
    // Keys and sticks.
    Vector2 stick(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    // The speed grows with the height shown, so panning looks equally fast at every zoom. At a
    // half height of 100 a full stick moves 120 metres a second.
    if (stick.sqrMagnitude() > 1e-4f) Pan(stick * (halfHeight * 1.2f * dt));
    if (!zoomAxis.empty())
        if (float z = Input::GetAxis(zoomAxis); std::fabs(z) > 1e-3f) Zoom(std::pow(3.0f, -z * dt));

    // Fingers: one pans, two pinch.
    std::vector<Touch> fingers;
    // The mouse can be listed among the touches; it is left out here and handled further down.
    for (int i = 0; i < Input::touchCount(); ++i)
        if (Touch t = Input::GetTouch(i); t.fingerId != kMousePointerId) fingers.push_back(t);
    if (fingers.size() >= 2) {
        float d = Vector2::Distance(fingers[0].position, fingers[1].position);
        // Fingers moving from 100 to 200 pixels apart give a factor of 0.5, which halves the
        // height shown. In a pinch's first frame `pinch_` is 0, so the distance is only stored.
        if (pinch_ > 0 && d > 1) Zoom(pinch_ / d);
        pinch_ = d;
        // When one of the two fingers lifts, the other does not start to pan; that takes a new
        // touch.
        dragging_ = false;
        return;
    }
    pinch_ = 0;
    if (fingers.size() == 1) {
        const Touch& t = fingers[0];
        // Where the touch began decides for its whole length, so a finger that starts on a button
        // never drags the map. The minus sign makes the ground follow the finger.
        if (t.phase == TouchPhase::Began) dragging_ = !EventSystem::IsPointerOverUI(t.fingerId);
        else if (dragging_) Pan(t.deltaPosition * -metresPerPixel);
        return;
    }

    // The mouse: the wheel zooms about the pointer, a drag pans.
    Vector2 mouse = Input::mousePosition();
    if (float wheel = Input::mouseScrollDelta().y; wheel != 0 && !EventSystem::IsPointerOverUI(kMousePointerId)) {
        Rect view = mapCamera ? mapCamera->pixelRect() : Rect();
        Vector2 mid = view.center();
        // Takes the pointer's distance from the middle in metres before and after the zoom and
        // pans by the difference. At 100 pixels and one metre per pixel, a wheel step of 1 turns
        // 100 metres into 85, and a pan of 15 keeps the same ground under the pointer.
        Vector2 before = (mouse - mid) * metresPerPixel;
        Zoom(std::pow(0.85f, wheel));
        Vector2 after = (mouse - mid) * (2 * halfHeight / viewPixels());
        Pan(before - after);
    }
    // The frame of the press only sets the flag. It does not pan, as `lastMouse_` may still hold a
    // position from long before.
    if (Input::GetMouseButtonDown(0)) dragging_ = !EventSystem::IsPointerOverUI(kMousePointerId);
    else if (Input::GetMouseButton(0) && dragging_) Pan((mouse - lastMouse_) * -metresPerPixel);
    else if (!Input::GetMouseButton(0)) dragging_ = false;
    lastMouse_ = mouse;
}

void MapScreen::Place() {
    Camera* cam = mapCamera.get();
    if (!cam) return;
    // The camera draws the part of the screen the icons cover (below the bar).
    if (RectTransform* area = icons.get()) {
        Rect r = area->screenRect();
        float w = static_cast<float>(std::max(1, Screen::width())), h = static_cast<float>(std::max(1, Screen::height()));
        // The viewport is given in fractions of the screen. An area without size leaves the
        // camera's rectangle as it was.
        if (r.width > 0 && r.height > 0) cam->rect = {r.x / w, r.y / h, r.width / w, r.height / h};
    }
    Vector3 p = cam->transform()->position();
    // Looks straight down with north at the top. `centre.y` is world z, and the camera keeps its
    // height.
    cam->transform()->SetPositionAndRotation({centre.x, p.y, centre.y}, Quaternion::Euler(90, 0, 0));
    cam->orthographic = true;
    cam->orthographicSize = halfHeight;
}

Vector2 MapScreen::ScreenPointOf(Vector3 world) const {
    Camera* cam = mapCamera.get();
    if (!cam) return {};
    // Seen straight down without perspective, height does not change where a point appears, so any
    // height in front of the camera will do.
    Vector3 below(world.x, cam->transform()->position().y - 10, world.z);
    Vector3 s = cam->WorldToScreenPoint(below);
    return {s.x, s.y};
}

// Pools grow on demand and never shrink, so icons are reused from frame to frame. Returns null
// when there is no template or no parent to copy into, which `place` accepts.
RectTransform* MapScreen::Icon(std::vector<Ref<RectTransform>>& pool, size_t i, const Ref<RectTransform>& tmpl) {
    while (pool.size() <= i) {
        RectTransform* t = tmpl.get();
        if (!t || !icons) return nullptr;
        GameObject* copy = Instantiate(t->gameObject(), icons->transform());
        pool.push_back(copy->GetComponent<RectTransform>());
    }
    return pool[i].get();
}

void MapScreen::LayOutIcons() {
    if (Text* t = headingLabel.get()) t->text = Minimap::headingUp() ? "Minimap: heading up" : "Minimap: north up";
    if (!isOpen() || !icons) return;
    if (Text* t = explored.get())
        if (FogOfWar* fog = FogOfWar::current.get())
            t->text = "Explored: " + std::to_string(static_cast<int>(fog->ExploredShare() * 100 + 0.5f)) + "%";
    auto place = [&](RectTransform* icon, Vector3 world, bool show) {
        if (!icon) return;
        Vector2 local, screen = ScreenPointOf(world);
        // `local` is filled in only if every test before it passes, so it is used only when `show`
        // is still true.
        show = show && icons->ContainsScreenPoint(screen) && icons->ScreenToLocal(screen, local);
        icon->gameObject()->SetActive(show);
        if (show) icon->anchoredPosition = local;
    };
    auto placeAll = [&](std::vector<Ref<RectTransform>>& pool, const Ref<RectTransform>& tmpl, auto&& targets,
                        auto&& where) {
        size_t n = 0;
        for (auto& target : targets) {
            bool shown = false;
            Vector3 p = where(target, shown);
            // The index advances for hidden targets too, so each target keeps the same icon
            // whatever the others do.
            place(Icon(pool, n++, tmpl), p, shown);
        }
        // Icons left from a longer list would otherwise stay on the map.
        for (size_t i = n; i < pool.size(); ++i)
            if (pool[i]) pool[i]->gameObject()->SetActive(false);
    };
    FogOfWar* fog = FogOfWar::current.get();
    auto ofTransform = [](const Ref<Transform>& t, bool& shown) {
        shown = t && t->gameObject()->activeInHierarchy();
        return shown ? t->position() : Vector3();
    };
    // Task givers and reset points show once the player has been near them.
    auto discovered = [&](const Ref<Transform>& t, bool& shown) {
        Vector3 p = ofTransform(t, shown);
        // With no fog in the scene, every active place counts as discovered.
        shown = shown && (!fog || !fog->IsInCompleteFog(p));
        return p;
    };
    // Reset points first: givers and stations standing on one lie over it.
    placeAll(resetIcons_, resetIcon, marks.resetPoints, discovered);
    placeAll(giverIcons_, giverIcon, marks.taskGivers, discovered);
    placeAll(stationIcons_, stationIcon, marks.stations, ofTransform);
    placeAll(repairIcons_, repairIcon, marks.repairStations, ofTransform);
    Vector3 goal;
    bool hasGoal = MapGoal(goal);
    place(goalIcon.get(), goal, hasGoal);
    if (RectTransform* p = playerIcon.get()) {
        Transform* player = playerTransform();
        place(p, player ? player->position() : Vector3(), player != nullptr);
        // Yaw grows clockwise, while a turn about z in the UI runs counter-clockwise, hence the
        // minus sign.
        if (player) setRotationZ(*p, -yawOf(*player));
        // Later siblings are drawn on top, and Icon may have added copies since the last layout.
        p->transform()->SetAsLastSibling();
    }
}

// ---------------------------------------------------------------- the driven vehicle's unit

void DrivenVehicleFog::LateUpdate() {
    Transform* player = playerTransform();
    // The search through all units is costly, so it runs only when the player's transform changes.
    if (player == driven_.get()) return;
    driven_ = player;
    for (FogOfWarUnit* u : FindObjectsOfType<FogOfWarUnit>(true)) {
        // The unit may sit on the vehicle itself or on one of its children. Without a player every
        // unit is switched off.
        bool onDriven = player && (u->transform() == player || u->transform()->IsChildOf(player));
        u->setEnabled(onDriven);
    }
}

// ---------------------------------------------------------------- the minimap

void Minimap::setHeadingUp(bool on) {
    // The setting lives only in PlayerPrefs, where `headingUp` reads it, so the map screen and the
    // minimap agree without knowing each other.
    PlayerPrefs::SetInt(kHeadingUpKey, on ? 1 : 0);
    PlayerPrefs::Save();
}

void Minimap::LateUpdate() {
    Camera* cam = minimapCamera.get();
    RectTransform* f = frame.get();
    if (!cam || !f) return;
    Transform* player = playerTransform();
    // The camera follows the frame's visibility, so it does not draw over the screen while the
    // frame is hidden.
    bool show = player && f->gameObject()->activeInHierarchy();
    if (cam->enabled() != show) cam->setEnabled(show);
    if (!show) return;
    Rect r = f->screenRect();
    float w = static_cast<float>(std::max(1, Screen::width())), h = static_cast<float>(std::max(1, Screen::height()));
    cam->rect = {r.x / w, r.y / h, r.width / w, r.height / h};
    cam->orthographic = true;
    cam->orthographicSize = halfHeight;
    Vector3 p = player->position();
    float yaw = yawOf(*player);
    bool up = headingUp();
    cam->transform()->SetPositionAndRotation({p.x, cam->transform()->position().y, p.z},
                                             Quaternion::Euler(90, up ? yaw : 0, 0));
    // With heading up the map turns under the player and the icon stays upright; with north up the
    // icon turns instead.
    if (RectTransform* icon = playerIcon.get()) setRotationZ(*icon, up ? 0 : -yaw);
    if (RectTransform* n = north.get()) {
        // The N sits on the rim where north is.
        float a = (up ? yaw : 0) * Mathf::Deg2Rad;
        // Half the letter's height is taken off so that it stays inside the frame: a frame of 200
        // and a letter of 20 give 90.
        float rim = f->rect().height * 0.5f - n->sizeDelta.y * 0.5f;
        n->anchoredPosition = {std::sin(a) * rim, std::cos(a) * rim};
    }
}

void Minimap::OnDisable() {
    // LateUpdate no longer runs once this component is off, so the camera has to be stopped here
    // or it would go on drawing.
    if (Camera* cam = minimapCamera.get()) cam->setEnabled(false);
}

TH_REGISTER(MapPicture)
TH_REGISTER(MapScreen)
TH_REGISTER(Minimap)
TH_REGISTER(DrivenVehicleFog)

}  // namespace th
