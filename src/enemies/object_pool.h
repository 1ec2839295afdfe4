#pragma once
// Fixed-size pools of pre-made, inactive instances; an instance returns by itself when deactivated.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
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
    // Returns the instance to Parent when its object leaves the active hierarchy (not when only this
    // component is switched off, which would list an active instance).
    void OnDisable() override;
};

// First-in first-out list of refs over a ring sized up front, so handing out and returning instances in play
// never touches the heap. Grows (doubling) only if more are pushed than it was sized for.
template <class T>
class RingQueue {
public:
    void reserve(size_t n) {
        if (n > buf_.size()) Regrow(n);
    }
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    const T& front() const { return buf_[head_]; }
    // i-th element from the front. [Limit: < size()]
    const T& operator[](size_t i) const { return buf_[(head_ + i) % buf_.size()]; }
    void push_back(const T& v) {
        if (count_ == buf_.size()) {
            const T copy = v;  // v may be one of ours: it would not survive the regrowth
            Regrow(buf_.empty() ? 4 : buf_.size() * 2);
            buf_[(head_ + count_) % buf_.size()] = copy;
            ++count_;
            return;
        }
        buf_[(head_ + count_) % buf_.size()] = v;
        ++count_;
    }
    void pop_front() {
        buf_[head_] = T{};
        head_ = (head_ + 1) % buf_.size();
        --count_;
    }
    void clear() {
        while (!empty()) pop_front();
    }

private:
    void Regrow(size_t n) {
        std::vector<T> next(n);
        for (size_t i = 0; i < count_; ++i) next[i] = (*this)[i];
        buf_.swap(next);
        head_ = 0;
    }
    std::vector<T> buf_;
    size_t head_ = 0;
    size_t count_ = 0;
};

class ObjectPool : public std::enable_shared_from_this<ObjectPool> {
public:
    // Builds one fully set-up instance under `holder` at the world pose given; nullptr when it cannot. The
    // instance's own creation code (Awake) runs inside. Templates use this through CreateInstance; scenes
    // built in code (tests, tools) pass their own.
    using Maker = std::function<pf::GameObject*(pf::Transform& holder, pf::Vec3 position, pf::Quat rotation)>;

    // Where every instance is made: the forward axis times 25, out of the board's way.
    static constexpr pf::Vec3 kCreatePosition{0, 0, 25};

    std::shared_ptr<const pf::Template> Prefab;
    int Size = 0;
    RingQueue<pf::Ref<PoolableObject>> AvailableObjectsPool;  // oldest returned first
    std::vector<pf::Ref<pf::GameObject>> allObjectPools;      // creation order
    pf::Ref<pf::GameObject> holder;                           // parent of every instance

    ObjectPool(std::shared_ptr<const pf::Template> prefab, int size);
    // A pool of `size` instances of the template under a root holder named "<root name> (<pooled type>)
    // Pool", e.g. "Enemy_Normal (Enemy) Pool" ("GameObject" when no instance shows a pooled component).
    // An empty template gives an empty pool (with an error in the log).
    static std::shared_ptr<ObjectPool> CreateInstance(std::shared_ptr<const pf::Template> prefab, int size);
    // The same with instances made by `make`; `name` stands for the template's root name.
    static std::shared_ptr<ObjectPool> CreateInstance(std::string name, Maker make, int size);
    void CreateObjects(pf::GameObject& holderObject);
    // The oldest available instance, activated; nullptr when none is left (the caller skips its spawn).
    // Only for use within the calling step: keep a Ref, never the pointer.
    PoolableObject* GetObject();
    void ReturnObjectToPool(PoolableObject& obj);
    // Deactivates every instance in creation order; the active ones come back in that order.
    void DisableAll();
    // True when any instance is active itself.
    bool CheckIsActive() const;

private:
    Maker make_;
};
