#pragma once
// Platform-internal: the enabled cameras, lights and renderers, kept by their
// OnEnable / OnDisable so that a frame never walks the whole scene.
#include <algorithm>
#include <vector>

namespace th {

class Camera;
class Light;
class Renderer;

namespace detail {

template <class T>
class RenderList {
public:
    void Add(T* t) {
        if (std::find(items_.begin(), items_.end(), t) == items_.end()) items_.push_back(t);
    }
    void Remove(T* t) { items_.erase(std::remove(items_.begin(), items_.end(), t), items_.end()); }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

RenderList<Camera>& enabledCameras();
RenderList<Light>& enabledLights();
RenderList<Renderer>& enabledRenderers();

}  // namespace detail
}  // namespace th
