#pragma once
// Fixed-size pools of pre-made, inactive instances; an instance returns by itself when deactivated.
#include <deque>
#include <memory>
#include <vector>

#include "platform/scene.h"

namespace pf {
class Template;
}
class ObjectPool;

// Base of every pooled component (Enemy, PowerUp).
class PoolableObject : public pf::Component {
public:
    // The pool that made this instance; empty once the pool is gone (shutdown), so returning is a no-op.
    std::weak_ptr<ObjectPool> Parent;
    void OnDisable() override;
};

class ObjectPool : public std::enable_shared_from_this<ObjectPool> {
public:
    std::shared_ptr<const pf::Template> Prefab;
    int Size = 0;
    std::deque<pf::Ref<PoolableObject>> AvailableObjectsPool;  // oldest returned first
    std::vector<pf::Ref<pf::GameObject>> allObjectPools;       // creation order

    ObjectPool(std::shared_ptr<const pf::Template> prefab, int size);
    static std::shared_ptr<ObjectPool> CreateInstance(std::shared_ptr<const pf::Template> prefab, int size);
    void CreateObjects(pf::GameObject& holder);
    // The oldest available instance, activated; empty when none is left (the caller skips its spawn).
    PoolableObject* GetObject();
    void ReturnObjectToPool(PoolableObject& obj);
    void DisableAll();
    bool CheckIsActive() const;
};
