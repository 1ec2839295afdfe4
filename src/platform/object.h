#pragma once
// Object identity and safe references.
//
// Every scene object and component registers in one process-wide slot table and is known by an id with a
// generation. A `Ref<T>` holds that id, never a pointer, so once its target is destroyed it reads as empty:
// a stale reference is detectable and can never dangle.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/assert.h"

namespace pf {

// Index 0 is never handed out, so a zero id is the null id.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

class Object;
class Scene;

// The slot table. Resolve costs one bounds check and one generation compare.
class ObjectTable {
public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    static Object* Resolve(ObjectId id) {
        auto& slots = Slots();
        if (id.index == 0 || id.index >= slots.size()) return nullptr;
        const Slot& s = slots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
    };
    static std::vector<Slot>& Slots();
    static uint32_t& FreeHead();
    static size_t& Live();
};

// Base of scene objects and components: a name and an identity. Not copyable: identity is the point.
class Object {
public:
    Object() : id_(ObjectTable::Register(this)) {}
    virtual ~Object() { ObjectTable::Unregister(id_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }

    // Objects and components come from size-class free lists that are never given back, so an object
    // made after one of its size was destroyed does not reach the heap (a new object still gets a new id).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class Scene;
    // A kept instance's objects leave the table while kept (every reference to them reads empty) and come
    // back under a new id when the instance is used again.
    void Retire() {
        ObjectTable::Unregister(id_);
        id_ = {};
    }
    void Renew() { id_ = ObjectTable::Register(this); }

    ObjectId id_;
};

// A reference that reads as empty once its target is destroyed. Copy freely; store anywhere.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
    Ref(T& target) : id_(static_cast<const Object&>(target).Id()) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The target, or nullptr when it never was or has been destroyed.
    T* Get() const { return static_cast<T*>(ObjectTable::Resolve(id_)); }
    T* operator->() const {
        T* p = Get();
        PF_ASSERT(p, "Ref: the target is empty (destroyed or never set); test the reference first");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) {
        // Two empty references are equal whatever they once pointed at.
        T* pa = a.Get();
        T* pb = b.Get();
        return pa == pb;
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    ObjectId id_;
};

// Checked downcast of a reference; empty when the target is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
    return Ref<U>(dynamic_cast<U*>(r.Get()));
}

}  // namespace pf
