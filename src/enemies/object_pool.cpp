/*
 * Makes a fixed number of instances up front under one holder object and hands them out oldest
 * first. CreateInstance builds the pool and fills it through the maker; switching a new instance
 * off fires its OnDisable, which puts it on the available list. GetObject takes it from the front
 * and activates it, and its next deactivation sends it back by the same path. Instances that have
 * been handed out stay reachable through allObjectPools, which the bulk operations walk.
 */
#include "enemies/object_pool.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "base/mdl.h"
#include "platform/template.h"

namespace {
// "Enemy" for an Enemy, whatever the compiler calls it inside.
std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    // The demangler allocates with malloc, so the buffer is freed here, after its text was copied
    // into name; freeing null does nothing.
    std::free(raw);
    return name;
}
}  // namespace

void PoolableObject::OnDisable() {
    if (gameObject().activeInHierarchy()) return;
    if (auto pool = Parent.lock()) pool->ReturnObjectToPool(*this);
}

// A negative size counts as 0, which also keeps the casts to size_t below from turning it into a
// huge number.
ObjectPool::ObjectPool(std::shared_ptr<const pf::Template> prefab, int size)
    : Prefab(std::move(prefab)), Size(size < 0 ? 0 : size) {
    AvailableObjectsPool.reserve(size_t(Size));
    allObjectPools.reserve(size_t(Size));
}

std::shared_ptr<ObjectPool> ObjectPool::CreateInstance(std::shared_ptr<const pf::Template> prefab, int size) {
    if (!prefab) {
        MDL::LogError("ObjectPool: no template given; the pool stays empty");
        return std::make_shared<ObjectPool>(nullptr, 0);
    }
    // The maker holds the template weakly; the local pointer keeps it alive while instances are
    // made, then Prefab takes over.
    std::weak_ptr<const pf::Template> weak = prefab;
    auto pool = CreateInstance(
        prefab->name(),
        [weak](pf::Transform& holderTransform, pf::Vec3 position, pf::Quat rotation) -> pf::GameObject* {
            auto t = weak.lock();
            if (!t) return nullptr;
            return &pf::Instantiate(*t, position, rotation, &holderTransform);
        },
        size);
    pool->Prefab = std::move(prefab);
    return pool;
}

std::shared_ptr<ObjectPool> ObjectPool::CreateInstance(std::string name, Maker make, int size) {
    // The shared_ptr must exist before CreateObjects runs, because weak_from_this gives nothing
    // inside a constructor.
    auto pool = std::make_shared<ObjectPool>(nullptr, size);
    pool->make_ = std::move(make);
    pf::GameObject& holderObject = pf::Scene::Current().CreateObject(name + " (GameObject) Pool");
    pool->holder = holderObject;
    pool->CreateObjects(holderObject);
    // Named after the pooled component, as the instances show it.
    for (const auto& go : pool->allObjectPools)
        if (go)
            if (auto* p = go->GetComponent<PoolableObject>()) {
                holderObject.SetName(name + " (" + ReadableTypeName(typeid(*p)) + ") Pool");
                break;
            }
    return pool;
}

void ObjectPool::CreateObjects(pf::GameObject& holderObject) {
    if (!make_) return;
    for (int i = 0; i < Size; ++i) {
        pf::GameObject* instance = make_(holderObject.transform(), kCreatePosition, pf::Quat(1, 0, 0, 0));
        if (!instance) {
            MDL::LogError("ObjectPool '" + holderObject.name() + "': an instance could not be made");
            continue;
        }
        PoolableObject* poolable = instance->GetComponent<PoolableObject>();
        if (!poolable) {
            MDL::LogError("ObjectPool '" + holderObject.name() + "': '" + instance->name() +
                          "' has no pooled component (Enemy or PowerUp); it is never handed out");
        } else {
            // Has to be set before SetActive(false) below, or OnDisable would find no pool to
            // return to.
            poolable->Parent = weak_from_this();
        }
        const bool wasActive = instance->activeSelf();
        instance->SetActive(false);
        // A template saved inactive never passes through the on-disable step: list it here instead.
        if (poolable && !wasActive) ReturnObjectToPool(*poolable);
        // Instances without a pooled component are listed too, so DisableAll and CheckIsActive
        // still cover them.
        allObjectPools.push_back(*instance);
    }
}

PoolableObject* ObjectPool::GetObject() {
    while (!AvailableObjectsPool.empty()) {
        // A copy, since pop_front resets the slot that front() refers to.
        pf::Ref<PoolableObject> next = AvailableObjectsPool.front();
        AvailableObjectsPool.pop_front();
        // Skips instances destroyed from outside (a scene teardown); a pool never makes new ones.
        PoolableObject* obj = next.Get();
        if (!obj || obj->gameObject().IsDestroyQueued()) continue;
        obj->gameObject().SetActive(true);
        return obj;
    }
    return nullptr;
}

// Does not look for duplicates: an instance must come here once per deactivation, or it would be
// handed out twice.
void ObjectPool::ReturnObjectToPool(PoolableObject& obj) {
    AvailableObjectsPool.push_back(obj);
}

void ObjectPool::DisableAll() {
    for (const auto& go : allObjectPools)
        if (pf::GameObject* g = go.Get()) g->SetActive(false);
}

bool ObjectPool::CheckIsActive() const {
    for (const auto& go : allObjectPools)
        if (pf::GameObject* g = go.Get(); g && g->activeSelf()) return true;
    return false;
}
