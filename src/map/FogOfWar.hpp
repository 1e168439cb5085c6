#pragma once
#include <memory>
#include <vector>

#include "core/FogLink.hpp"
#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ColorGrading.hpp"
#include "engine/render/Material.hpp"
#include "map/Vector2i.hpp"

namespace th {

class Collider;
class FogOfWar;

// Which world axes form the map plane.
enum class FogOfWarMode { Mode2D = 0, Mode3D = 1 };

// An obstacle to sight, in fog cells: `position` is the lower corner.
struct ColliderFogRect {
    Vector2i position, size;

    ColliderFogRect() = default;
    ColliderFogRect(Vector2i position_, Vector2i size_) : position(position_), size(size_) {}
    // The fog cells of the collider's bounds.
    ColliderFogRect(const Collider& collider, const FogOfWar& fog);

    int xMin() const { return position.x; }
    int yMin() const { return position.y; }
    int xMax() const { return position.x + size.x; }
    int yMax() const { return position.y + size.y; }
    // Moving the lower edges keeps the upper ones in place; moving an upper edge resizes.
    void setXMin(int v) { size.x += position.x - v, position.x = v; }
    void setYMin(int v) { size.y += position.y - v, position.y = v; }
    void setXMax(int v) { size.x = v - position.x; }
    void setYMax(int v) { size.y = v - position.y; }

    // Edges included.
    bool Contains(Vector2i cell) const {
        return cell.x >= xMin() && cell.x <= xMax() && cell.y >= yMin() && cell.y <= yMax();
    }
    bool Contains(const ColliderFogRect& o) const {
        return o.xMin() >= xMin() && o.xMax() <= xMax() && o.yMin() >= yMin() && o.yMax() <= yMax();
    }
    friend bool operator==(const ColliderFogRect& a, const ColliderFogRect& b) {
        return a.position == b.position && a.size == b.size;
    }
};

// The obstacle rectangles of one unfog call.
class ColliderFogRectList {
public:
    explicit ColliderFogRectList(const FogOfWar& fog) : fogOfWar(&fog) {}
    const FogOfWar* fogOfWar;
    std::vector<ColliderFogRect> rects;

    void Add(const Collider& c) { rects.emplace_back(c, *fogOfWar); }
    void Add(ColliderFogRect r) { rects.push_back(r); }
    // Stretches each rectangle away from `centre` to the circle's edge, so it
    // covers the obstacle and everything behind it.
    void ExtendToCircle(Vector2i centre, int radius);
    // Drops rectangles lying wholly inside another (edges may touch); of equal ones one stays.
    void Prune();
    bool Contains(Vector2i cell) const;
    bool empty() const { return rects.empty(); }
    size_t size() const { return rects.size(); }
};

// One unfog operation: the circle in cells and the window of the grid it visits.
struct FogFill {
    FogFill(FogOfWar& fog, Vector3 worldPosition, float worldRadius);

    FogOfWar* fogOfWar;
    Vector3 worldPosition;
    float worldRadius;
    Vector2i position;
    int radius, radiusSqr;
    int innerRadius, innerRadiusSqr;
    // Visited: columns xStart up to xEnd and rows yStart up to yEnd, ends excluded.
    int xStart, xEnd, yStart, yEnd;

    void UnfogCircle(std::vector<uint8_t>& values) const;
    void UnfogCircleLineOfSight(std::vector<uint8_t>& values, const ColliderFogRectList& rects, int layerMask) const;

private:
    // Lowers the cell towards 0 by its distance from the centre: the circle's soft edge.
    void Clear(uint8_t& cell, int d2) const;
};

// The fog of war: a square grid of bytes over the map (255 unexplored, 0 in
// view, the partial level explored), cleared around units and drawn over the
// image of this object's camera.
class FogOfWar : public MonoBehaviour, public IFogMapStart, public FogValuesHolder, public FoldsGrade {
    TH_COMPONENT(FogOfWar, MonoBehaviour)
    static Ref<FogOfWar> current;

    int mapResolution = 128;
    float mapSize = 128;
    Vector2 mapOffset;
    FogOfWarMode mode = FogOfWarMode::Mode3D;
    FilterMode filterMode = FilterMode::Bilinear;
    Color fogColor{0, 0, 0, 1};
    // On this object's own camera, the fog takes the air's haze colour (which
    // the time of day changes) and keeps fogColor's alpha; other cameras keep fogColor.
    bool colorFromAir = false;
    bool clearFog = false;
    LayerMask clearFogMask = -1;
    float fieldOfViewPenetration = 1;
    float fogEdgeRadius = 0.2f;
    float partialFogAmount = 0.5f;
    float updateFrequency = 0.1f;
    float _nextUpdate = 0.5f;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("mapResolution", mapResolution);
        v.field("mapSize", mapSize);
        v.field("mapOffset", mapOffset);
        v.field("mode", mode);
        v.field("filterMode", filterMode);
        v.field("fogColor", fogColor);
        v.field("colorFromAir", colorFromAir);
        v.field("clearFog", clearFog);
        v.field("clearFogMask", clearFogMask);
        v.field("fieldOfViewPenetration", fieldOfViewPenetration);
        v.field("fogEdgeRadius", fogEdgeRadius);
        v.field("partialFogAmount", partialFogAmount);
        v.field("updateFrequency", updateFrequency);
        v.field("_nextUpdate", _nextUpdate);
        v.method("Init", &FogOfWar::Init);
        v.method("SetAll", &FogOfWar::SetAllFromConsole);
        v.method("UpdateTexture", &FogOfWar::UpdateTexture);
    }

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // IFogMapStart: makes this fog current, its texture and material, and its
    // grid (the saved one when it fits, else unexplored).
    void Init() override;
    bool initialised() const { return _values != nullptr; }

    void Unfog(Vector3 position, float radius, int layerMask = 0);
    // Clears the cells of a rectangle of the map plane.
    void Unfog(Rect rect);
    void SetAll(uint8_t value);
    void SetAllFromConsole(int value) { SetAll(static_cast<uint8_t>(Mathf::Clamp(value, 0, 255))); }

    // FogValuesHolder: the grid itself, shared with the save. Before Init (the
    // game manager saves just before it) that is the grid Init will take.
    FogBytes GetFogValues() override;
    void SetFogValues(FogBytes values) override;

    uint8_t GetFogValue(Vector3 position) const;
    bool IsInCompleteFog(Vector3 position) const { return GetFogValue(position) > 240; }
    bool IsInPartialFog(Vector3 position) const { return GetFogValue(position) > 20; }
    // The share of the map's cells explored or in view, 0..1.
    float ExploredShare() const;

    Vector2 WorldPositionToModePosition(Vector3 position) const;
    Vector2i WorldPositionToFogPosition(Vector3 position) const;
    Vector2 WorldPositionToFogPositionNormalized(Vector3 position) const;
    // The world point of a map-plane point (height 0 off the plane).
    Vector3 ModePositionToWorld(Vector2 p, float height = 0) const;
    float pixelSize() const { return mapSize / static_cast<float>(mapResolution); }
    uint8_t partialFogLevel() const { return static_cast<uint8_t>(Mathf::Clamp01(partialFogAmount) * 255.0f); }

    // Copies the grid into the texture, then lowers every cell in view to the partial level.
    void UpdateTexture();
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const std::shared_ptr<Material>& material() const { return material_; }

    // The image effect: the fog over this camera's image.
    bool HasImageEffect() const override { return material_ != nullptr; }
    void OnRenderImage(RenderTexture& source, RenderTexture& destination) override;
    // This camera's grade, drawn in the fog's pass (not with the clear-fog layers, drawn after it).
    bool TakeGrade(const ColorGrading* grade) override {
        grade_ = clearFog || !material_ || !_camera ? nullptr : grade;
        return grade_ != nullptr;
    }
    // The fog over `cam`'s image (this camera's or a secondary one's).
    void RenderFog(RenderTexture& source, RenderTexture& destination, Camera& cam, Transform& camTransform);
    // Rows: the vectors from the camera to the top-left, top-right, bottom-right
    // and bottom-left corners of its far plane.
    static Matrix4x4 CalculateCameraFrustumCorners(const Camera& cam, const Transform& camTransform);
    // A full-screen quad whose vertices carry their frustum-corner row in z.
    static void CustomGraphicsBlit(Texture& source, RenderTexture& dest, Material& material);

    // The number of clear-fog cameras made so far (each lives for one image).
    static int clearFogCameras() { return clearFogCameras_; }

private:
    void RenderFogFull(RenderTexture& source, RenderTexture& destination, Camera& cam, Transform& camTransform);
    void RenderClearFog(RenderTexture& source, RenderTexture& destination, Camera& fogCam);
    // The grid to use for `saved`: itself when it fits, else a fresh one (with one warning).
    FogBytes Usable(FogBytes saved);
    ColliderFogRectList Obstacles(const FogFill& fill, int layerMask) const;

    FogBytes _values;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Material> material_;
    Ref<Transform> _transform;
    Ref<Camera> _camera;
    const ColorGrading* grade_ = nullptr;  // offered for this camera's image only
    static inline int clearFogCameras_ = 0;
};

}  // namespace th

TH_ENUM_NAMES(th::FogOfWarMode, "Mode2D", "Mode3D")
