/*
 * Keeps the ground round the player populated from a pool. Init gathers the path nodes, the pool
 * and the player, then starts a routine that returns distant bots and tries one placement per
 * tick. A placement finds ground first, because the ground's layer selects the bot set from which
 * the pool key is drawn. objects_spawned lists the bots now out, all_inited_npc the objects
 * already subscribed to, and the bots' own events lead back here. A second small component picks
 * random portraits.
 */
#include "traffic/BotController.hpp"

#include <algorithm>

#include "core/GameManager.hpp"
#include "core/ObjectPool.hpp"
#include "engine/loop/Console.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/ui/UI.hpp"
#include "traffic/CarAI.hpp"

namespace th {

TH_REGISTER(BotController)
TH_REGISTER(ChangeNPCImage)

Ref<BotController> BotController::Instance;

namespace {
const bool registered = [] {
    Console::RegisterValue("pedestrians", [] {
        BotController* b = BotController::Instance.get();
        return Value(b ? b->placedCount : 0);
    });
    return true;
}();
}  // namespace

void BotController::Init() {
    Instance = this;
    nodes.clear();
    for (GameObject* n : GameObject::FindGameObjectsWithTag("Node")) nodes.push_back(n);
    objects_spawned.clear();
    all_inited_npc.clear();
    if (GameManager* gm = GameManager::instance.get()) {
        pull = gm->pool;
        player = gm->playerTransform;
    }
    if (!pull) pull = ObjectPool::Instance;
    StartCoroutine(cr_SpawnCD());
    FillSetOfBotDictionary();
}

// Indices are those of setOfBot itself, so a set skipped for having no object still counts.
// emplace keeps the first entry, so of two sets on one layer the later is not used.
void BotController::FillSetOfBotDictionary() {
    botSetDictionary.clear();
    for (size_t i = 0; i < setOfBot.size(); ++i)
        if (setOfBot[i].objectWithAllowedLayer)
            botSetDictionary.emplace(setOfBot[i].objectWithAllowedLayer->layer(), static_cast<int>(i));
}

Coroutine BotController::cr_SpawnCD() {
    for (;;) {
        co_await WaitForSeconds(respawn_cd);
        if (!enabled()) continue;  // held: no bot goes or comes
        if (player) {
            const Vector3 p = player->position();
            // Collected as copies first, because ReturnInPull erases from objects_spawned and
            // would upset a loop over it. Distances stay squared: with the default 14400, a bot
            // 130 m off gives 16900 and goes back.
            std::vector<NPCNode> far;
            for (const NPCNode& n : objects_spawned)
                if (n.obj && (n.obj->transform()->position() - p).sqrMagnitude() > destroy_radius_sqr &&
                    !(n.npc && n.npc->dontDestroy))
                    far.push_back(n);
            for (const NPCNode& n : far) ReturnInPull(n);
        }
        if (static_cast<int>(objects_spawned.size()) < max_objects) Spawn();
    }
}

void BotController::Spawn() {
    bool error = false;
    Vector3 at = GetRndSpawnPosition(error);
    if (error || !pull) return;
    std::string key = GetRndObject();
    if (key.empty()) return;
    GameObject* obj = pull->Pop(key);
    if (!obj) return;
    obj->transform()->setPosition(at);
    // A pooled object can come back many times; finding its record here keeps the handlers below
    // from being added again, which would run them twice for one event.
    auto rec = std::find_if(all_inited_npc.begin(), all_inited_npc.end(),
                            [&](const NPCNode& n) { return n.obj.get() == obj; });
    if (rec == all_inited_npc.end()) {
        NPCNode n;
        n.obj = obj;
        n.pull_key = key;
        n.npc = obj->GetComponent<CarAI>();
        if (n.npc) {
            n.npc->OnDestroyed.Add([this](CarAI* a) { OnNPCDestroy(a); });
            n.npc->OnDetached.Add([this](CarAI* a) { OnNPCDie(a); });
            n.npc->OnAttached.Add([this](CarAI* a) { OnNPCEaten(a); });
        }
        n.inited = true;
        all_inited_npc.push_back(n);
        rec = all_inited_npc.end() - 1;
        OnInit.Invoke(n.npc.get());
    }
    // The stored record may carry the key of an earlier use, so this copy takes the one just
    // popped, under which the object is later returned.
    NPCNode spawned = *rec;
    spawned.pull_key = key;
    objects_spawned.push_back(spawned);
    ++placedCount;
    // Comes after setPosition, since CarAI::Init looks for the nearest node from where the bot
    // stands.
    if (spawned.npc) spawned.npc->Init();
    OnSpawn.Invoke(spawned.npc.get());
}

Vector3 BotController::GetRndSpawnPosition(bool& error) {
    error = false;
    if (!player) {
        error = true;
        return Vector3::zero;
    }
    // A budget of 100 draws; the one that uses it up ends the search.
    int draws = 0;
    for (;;) {
        Vector2 d;
        // Redraws until outside the inner circle: with the defaults a draw 30 m out gives 900
        // against 1600 and is refused. Ground misses below spend the same budget.
        do {
            d = Random::insideUnitCircle() * max_spawn_radius;
            if (++draws >= 100) {
                if (!searchFailing_) Debug::Log("Pedestrians: no walkable ground near the player; none placed until there is");
                searchFailing_ = true;
                error = true;
                return Vector3::zero;
            }
        } while (d.sqrMagnitude() <= min_spawn_radius * min_spawn_radius);
        // The ray starts 1000 above the player and is 1500 long, so it finds ground down to 500
        // below them.
        Vector3 from = player->position() + Vector3(d.x, _aux_height, d.y);
        RaycastHit hit;
        // The walkable grounds are trigger volumes of their own layers.
        if (Physics::Raycast(from, Vector3::down, hit, 1500, layer_mask, QueryTriggerInteraction::Collide) &&
            AllowedSetOfBots(hit)) {
            searchFailing_ = false;
            return hit.point;
        }
    }
}

// Besides answering, it leaves the matching set in currentBotSet for GetRndObject; a refusal
// leaves the old value.
bool BotController::AllowedSetOfBots(const RaycastHit& hit) {
    if (!hit.collider) return false;
    auto it = botSetDictionary.find(hit.collider->gameObject()->layer());
    if (it == botSetDictionary.end()) return false;
    currentBotSet = it->second;
    return true;
}

std::string BotController::GetRndObject() const {
    if (currentBotSet < 0 || currentBotSet >= static_cast<int>(setOfBot.size())) return {};
    const auto& keys = setOfBot[currentBotSet].keys;
    if (keys.empty()) return {};
    return keys[Random::Range(0, static_cast<int>(keys.size()))];
}

void BotController::ReturnInPull(const NPCNode& node) {
    if (pull && node.obj) pull->Return(node.obj.get(), node.pull_key);
    auto it = std::find_if(objects_spawned.begin(), objects_spawned.end(),
                           [&](const NPCNode& n) { return n.obj.get() == node.obj.get(); });
    if (it != objects_spawned.end()) objects_spawned.erase(it);
}

// Returns bots directly, as ReturnInPull would erase during the loop. all_inited_npc is kept, so
// reused objects are not subscribed twice.
void BotController::Clear() {
    for (const NPCNode& n : objects_spawned)
        if (pull && n.obj) pull->Return(n.obj.get(), n.pull_key);
    objects_spawned.clear();
}

std::vector<CarAI*> BotController::GetSpawnedObjects() const {
    std::vector<CarAI*> out;
    for (const NPCNode& n : objects_spawned) out.push_back(n.npc.get());
    return out;
}

void BotController::OnNPCDestroy(CarAI* sender) {
    for (const NPCNode& n : objects_spawned)
        if (n.npc.get() == sender) {
            // Passes a copy, since the erase would change the element n refers to, and then leaves
            // the loop, whose iterators are no longer valid.
            ReturnInPull(NPCNode(n));
            return;
        }
}

void BotController::OnNPCEaten(CarAI* sender) {
    if (!sender) return;
    for (const NPCNode& n : objects_spawned)
        if (n.obj.get() == sender->gameObject()) {
            NPCNode copy = n;
            ReturnInPull(copy);
            // Raised after the return, so listeners find the bot already gone from
            // objects_spawned.
            OnEated.Invoke(copy.npc.get());
            return;
        }
}

void BotController::OnNPCDie(CarAI* sender) { OnDeath.Invoke(sender); }

void ChangeNPCImage::Awake() { npcImage = GetComponent<Image>(); }

void ChangeNPCImage::OnEnable() {
    if (!npcImage) npcImage = GetComponent<Image>();
    if (npcImage && !npcVariants.empty())
        npcImage->overrideSprite = npcVariants[Random::Range(0, static_cast<int>(npcVariants.size()))];
}

}  // namespace th
