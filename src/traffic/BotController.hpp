#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/SceneLinks.hpp"
#include "engine/Engine.hpp"

namespace th {

class CarAI;
class ObjectPool;
class Image;
class Sprite;
struct RaycastHit;

// One kind of ground and the pool keys of the bots that may appear on it.
struct BotSet {
    TH_RECORD(BotSet)
    Ref<GameObject> objectWithAllowedLayer;  // its layer is the ground's
    std::vector<std::string> keys;
    int density = 0;

    template <class V>
    void Reflect(V& v) {
        v.field("objectWithAllowedLayer", objectWithAllowedLayer);
        v.field("keys", keys);
        v.field("density", density);
    }
};

// A pooled bot, kept for the object's whole life.
struct NPCNode {
    Ref<GameObject> obj;
    std::string pull_key;
    bool inited = false;
    Ref<CarAI> npc;
};

// Keeps up to max_objects pedestrians alive in a ring round the player: every
// respawn_cd seconds it gives far ones back to the pool and places one new one
// on ground of a bot set's layer, from where it walks the nearest paths.
class BotController : public MonoBehaviour, public IBotSpawner {
    TH_COMPONENT(BotController, MonoBehaviour)
    static Ref<BotController> Instance;
    std::vector<Ref<GameObject>> nodes;
    float max_spawn_radius = 90;
    float min_spawn_radius = 40;
    float destroy_radius_sqr = 120 * 120;
    int max_objects = 10;
    float respawn_cd = 1;
    LayerMask layer_mask;
    std::vector<BotSet> setOfBot;
    Ref<ObjectPool> pull;
    std::vector<NPCNode> objects_spawned;
    std::vector<NPCNode> all_inited_npc;
    Ref<Transform> player;
    static constexpr float _aux_height = 1000;
    int currentBotSet = -1;            // index into setOfBot
    int placedCount = 0;               // walkers placed in this level so far
    std::map<int, int> botSetDictionary;  // ground layer -> index into setOfBot

    Event<CarAI*> OnInit, OnSpawn, OnEated, OnDeath;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("max_spawn_radius", max_spawn_radius);
        v.field("min_spawn_radius", min_spawn_radius);
        v.field("destroy_radius_sqr", destroy_radius_sqr);
        v.field("max_objects", max_objects);
        v.field("respawn_cd", respawn_cd);
        v.field("layer_mask", layer_mask);
        v.field("setOfBot", setOfBot);
        v.method("Spawn", &BotController::Spawn);
        v.method("Clear", &BotController::Clear);
    }

    void Init() override;
    void Spawn();
    Vector3 GetRndSpawnPosition(bool& error);
    bool AllowedSetOfBots(const RaycastHit& hit);
    std::string GetRndObject() const;
    void ReturnInPull(const NPCNode& node);
    void Clear();
    std::vector<CarAI*> GetSpawnedObjects() const;
    void OnNPCDestroy(CarAI* sender);
    void OnNPCEaten(CarAI* sender);
    void OnNPCDie(CarAI* sender);

private:
    Coroutine cr_SpawnCD();
    void FillSetOfBotDictionary();
    // Away from the yards every search fails; say so once, not every 1.5 s.
    bool searchFailing_ = false;
};

// A character portrait drawn at random each time it is shown.
class ChangeNPCImage : public MonoBehaviour {
    TH_COMPONENT(ChangeNPCImage, MonoBehaviour)
    Ref<Image> npcImage;
    std::vector<std::shared_ptr<Sprite>> npcVariants;

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.field("npcVariants", npcVariants);
    }

    void Awake() override;
    void OnEnable() override;
};

}  // namespace th
