#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/scene/Scene.hpp"

namespace th {

class World;

// A scene or prefab file that cannot be used. The message names the file,
// the object and the field: "assets/scenes/x.json: object 'A/B', field 'Light.range': expected a number, got "x"".
struct SceneError : std::runtime_error {
    SceneError(const std::string& file, const std::string& object, const std::string& field, const std::string& what);
    std::string file, object, field, detail;
};

// Loads assets/scenes/<name>.json into a new scene that is not yet live.
// Step() builds a slice of the top-level objects; the last step resolves
// references. Nothing of a broken file is kept: the error comes before the
// scene is handed over.
class SceneLoadJob {
public:
    SceneLoadJob(World& world, const std::string& sceneName);
    ~SceneLoadJob();
    // Builds for about `budgetMs`, or `objects` top-level objects when that is
    // above 0 (the same number of frames on every machine); true when the scene is complete.
    bool Step(double budgetMs, int objects = 0);
    bool done() const;
    float progress() const;
    std::unique_ptr<Scene> TakeScene();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds a scene from an in-memory description (tests, tools). `file` is
// only used in error messages.
std::unique_ptr<Scene> BuildScene(World& world, const Value& description, const std::string& name,
                                  const std::string& file = "<memory>");
// Loads a whole scene description into the world as its active scene.
void LoadSceneFromValue(World& world, const Value& description, const std::string& name);

// Makes an instance of assets/prefabs/<name>.json under `parent` (or as a
// root of the active scene) and wakes it up. Throws SceneError.
GameObject* InstantiatePrefab(const std::string& name, Transform* parent = nullptr);

// The scene as a description that BuildScene reads back.
Value DumpScene(const Scene& scene);
// One object and its children, with references inside it written by id.
Value DumpObject(const GameObject& g);

}  // namespace th
