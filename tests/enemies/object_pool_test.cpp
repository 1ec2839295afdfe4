// Pools: made up front and inactive, handed out oldest first, returned by deactivation, never growing.
#include "enemies/object_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "enemy_board.h"

namespace {

using enemy_board::PowerUpPool;

// Copies the queue from front to back, the order in which GetObject would hand the instances out,
// into a plain vector that can be compared as a whole.
std::vector<PoolableObject*> Available(const ObjectPool& pool) {
    std::vector<PoolableObject*> out;
    for (size_t i = 0; i < pool.AvailableObjectsPool.size(); ++i)
        out.push_back(pool.AvailableObjectsPool[i].Get());
    return out;
}

// allObjectPools keeps the order of creation whatever is taken or returned, so the index names the
// same instance throughout a test.
PoolableObject* Created(const ObjectPool& pool, size_t i) {
    return pool.allObjectPools[i]->GetComponent<PoolableObject>();
}

TEST(ObjectPool, AFreshPoolHasEveryInstanceInactiveAndAvailableInCreationOrder) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::FREEZE, 15);
    ASSERT_EQ(pool->allObjectPools.size(), 15u);
    ASSERT_EQ(pool->AvailableObjectsPool.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_FALSE(pool->allObjectPools[i]->activeSelf());
        EXPECT_EQ(Available(*pool)[i], Created(*pool, i));
        EXPECT_EQ(pool->allObjectPools[i]->transform().position(), pf::Vec3(0, 0, 25));
        // The instances hang under the pool's holder and are parked at (0, 0, 25) until they are
        // used.
        EXPECT_EQ(&pool->allObjectPools[i]->transform().parent()->gameObject(), pool->holder.Get());
    }
    EXPECT_FALSE(pool->CheckIsActive());
}

TEST(ObjectPool, TheHolderIsARootNamedAfterTheTemplateAndThePooledType) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::FREEZE, 2);
    ASSERT_TRUE(pool->holder);
    EXPECT_EQ(pool->holder->name(), "PowerUp (PowerUp) Pool");
    EXPECT_EQ(pool->holder->transform().parent(), nullptr);

    // This template has no poolable component, so the name in brackets falls back to GameObject.
    // The pool is made for its holder's name only.
    auto plain = ObjectPool::CreateInstance(
        "Rock",
        [](pf::Transform& h, pf::Vec3, pf::Quat) { return &pf::Scene::Current().CreateObject("Rock", &h); },
        1);
    EXPECT_EQ(plain->holder->name(), "Rock (GameObject) Pool");
}

TEST(ObjectPool, AReturnedInstanceGoesToTheBackSoReuseIsFirstInFirstOut) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::INVUL, 15);
    PoolableObject* first = pool->GetObject();
    PoolableObject* second = pool->GetObject();
    ASSERT_EQ(first, Created(*pool, 0));
    ASSERT_EQ(second, Created(*pool, 1));
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_TRUE(pool->CheckIsActive());

    first->gameObject().SetActive(false);
    // Two taken and one returned leaves 15 - 2 + 1 = 14. The queue now runs 2 to 14 and then 0, so
    // the next request gives number 2 and not the one just returned.
    EXPECT_EQ(pool->AvailableObjectsPool.size(), 14u);
    EXPECT_EQ(Available(*pool).back(), first);
    EXPECT_EQ(pool->GetObject(), Created(*pool, 2));
}

TEST(ObjectPool, DisableAllReturnsExactlyTheActiveOnesInCreationOrderWithoutDuplicates) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::LASERBEAM, 6);
    std::vector<PoolableObject*> out;
    for (int i = 0; i < 4; ++i) out.push_back(pool->GetObject());
    out[1]->gameObject().SetActive(false);  // back already: DisableAll must not list it again
    // Left available: 4, 5, then 1.
    pool->DisableAll();

    // Taking 0 to 3 and returning 1 leaves 4, 5, 1 in the queue. DisableAll then appends the ones
    // still active in creation order, 0, 2, 3, and passes over 1, which would otherwise be listed
    // twice and later be handed to two users.
    const std::vector<PoolableObject*> expected{Created(*pool, 4), Created(*pool, 5), Created(*pool, 1),
                                                Created(*pool, 0), Created(*pool, 2), Created(*pool, 3)};
    EXPECT_EQ(Available(*pool), expected);
    EXPECT_FALSE(pool->CheckIsActive());
}

TEST(ObjectPool, SwitchingOffOnlyThePooledComponentDoesNotListAnActiveInstance) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::LASERBEAM, 2);
    PoolableObject* taken = pool->GetObject();
    // Only switching off the object counts as a return. If switching off the component did too,
    // the instance would be available while still active on the board, and GetObject could hand it
    // out a second time.
    taken->SetEnabled(false);
    EXPECT_EQ(pool->AvailableObjectsPool.size(), 1u);
    EXPECT_TRUE(taken->gameObject().activeSelf());
}

TEST(ObjectPool, AnEmptyPoolAnswersNoneAndNeverGrows) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::FREEZE, 2);
    ASSERT_NE(pool->GetObject(), nullptr);
    ASSERT_NE(pool->GetObject(), nullptr);
    // A request to an empty pool gives null and creates nothing, so whoever asks has to check the
    // result.
    EXPECT_EQ(pool->GetObject(), nullptr);
    EXPECT_EQ(pool->allObjectPools.size(), 2u);
}

TEST(ObjectPool, AnInstanceSavedInactiveIsStillAvailable) {
    pf::Engine engine;
    auto pool = ObjectPool::CreateInstance(
        "Sleeper",
        [](pf::Transform& h, pf::Vec3 p, pf::Quat) -> pf::GameObject* {
            pf::Scene& scene = pf::Scene::Current();
            pf::GameObject& go = scene.CreateObjectForConstruction("Sleeper", &h);
            go.transform().SetPosition(p);
            go.AddComponent<PowerUp>();
            // The object is switched off before it is awakened, so it does not go from active to
            // inactive the way a returned instance does. The pool must therefore list it without
            // relying on that change.
            go.SetActive(false);
            scene.Awaken(go);
            return &go;
        },
        3);
    EXPECT_EQ(pool->AvailableObjectsPool.size(), 3u);
    PoolableObject* taken = pool->GetObject();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->gameObject().activeSelf());
    taken->gameObject().SetActive(false);
    // The count comes back to 3 and not 4: an instance is listed once, whether it was made
    // inactive or returned.
    EXPECT_EQ(pool->AvailableObjectsPool.size(), 3u);
}

TEST(ObjectPool, InstancesDestroyedFromOutsideAreSkipped) {
    pf::Engine engine;
    auto pool = PowerUpPool(Enums::POWERUPTYPE::FREEZE, 3);
    // The destroyed instance is at the front of the queue, so GetObject has to drop the dead entry
    // and go on to number 1. DisableAll meets the same gap in allObjectPools.
    engine.scene.DestroyImmediate(*pool->allObjectPools[0]);
    EXPECT_EQ(pool->GetObject(), Created(*pool, 1));
    pool->DisableAll();  // the destroyed one is simply gone
    EXPECT_FALSE(pool->CheckIsActive());
}

TEST(RingQueue, KeepsOrderAcrossWrapAndGrowth) {
    RingQueue<int> q;
    q.reserve(3);
    for (int i = 0; i < 3; ++i) q.push_back(i);
    q.pop_front();
    q.push_back(3);  // wraps
    q.push_back(4);  // grows
    ASSERT_EQ(q.size(), 4u);
    // Popping removes 0 and the later pushes add 3 and 4, so 1, 2, 3, 4 are left. Growing must
    // copy from the logical front, since the storage is wrapped at that moment and its first slot
    // holds 3.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q[i], int(i) + 1);
    q.clear();
    EXPECT_TRUE(q.empty());
}

// A full queue that is handed one of its own elements grows first: the element must survive the move.
TEST(RingQueue, PushingItsOwnElementWhenFullKeepsTheValue) {
    RingQueue<std::string> q;
    q.reserve(2);
    q.push_back(std::string(40, 'a'));  // long enough to live on the heap
    q.push_back("b");
    // front() refers to the queue's own storage, which is full. If growing moved the elements
    // before the new one was taken from that reference, the value read would be an emptied or
    // released string.
    q.push_back(q.front());
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[2], std::string(40, 'a'));
}

}  // namespace
