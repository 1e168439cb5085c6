#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace th {

// A keyed pool of ready-made objects that are shown and hidden instead of
// created and destroyed. Each child of the pool's object is a group named by
// its key: child 0 the template, the others the pooled objects.
class ObjectPool : public MonoBehaviour {
    TH_COMPONENT(ObjectPool, MonoBehaviour)

    struct PooledObject {
        Ref<GameObject> obj;
        bool active = false;
    };

    static Ref<ObjectPool> Instance;
    std::map<std::string, std::vector<PooledObject>> groups;  // by key
    std::map<std::string, Ref<GameObject>> templates;  // child 0 of each group, copied when it runs out

    void Init();
    GameObject* Pop(const std::string& key);
    void Return(GameObject* obj, const std::string& key);
    void Return(GameObject* obj);
    PooledObject& Extend(const std::string& key);

    template <class V>
    void Reflect(V& v) {
        Super::Reflect(v);
        v.method("Init", &ObjectPool::Init);
    }

private:
    std::vector<std::string> keyOrder_;  // the groups in the order they were added
};

}  // namespace th
