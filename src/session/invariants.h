#pragma once
// The runner's --check: rules the game must keep on every frame, looked at after each frame, with the first
// broken one named together with its frame.
//
// Each rule is one function answering true while it holds; on a break it writes the message and answers
// false. A frame that keeps every rule allocates nothing and searches no scene: the rules read the managers'
// own fields, the pools' lists, the scene's object count and the routine and tween lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class Session;

// A driver's after-frame test for a --check session: false once an invariant has broken, with `why` saying
// which and how ("broken invariant \"lives\": ..."); always true without --check.
bool InvariantsHold(Session& session, std::string& why);

class InvariantChecker {
public:
    // `savesBefore`: the preference store's save count when the game starts; saves up to it were made
    // before the game could read the record and are not compared with it.
    explicit InvariantChecker(uint64_t savesBefore = 0) : saveCount_(savesBefore) {}

    // The rules by name, as messages name them.
    static constexpr const char* kMoneyAndLevel = "money and level";
    static constexpr const char* kLives = "lives";
    static constexpr const char* kPools = "pools";
    static constexpr const char* kMenuObjects = "scene objects at the menu";
    static constexpr const char* kRoutineOwners = "routine owners";
    static constexpr const char* kTweenTargets = "tween targets";
    static constexpr const char* kSavedRecord = "saved record";
    static constexpr const char* kFrozenEnemies = "frozen enemies";

    // Every rule after frame `frame` (the runner's frame count); false on the first break, see failure().
    bool CheckFrame(long long frame);
    // "frame 812: broken invariant \"lives\": lives is 4, not within 0..3"; empty while everything holds.
    const std::string& failure() const { return failure_; }
    // The same without the frame: "broken invariant \"lives\": lives is 4, not within 0..3".
    const std::string& what() const { return what_; }
    // The name of the rule that broke, or nullptr.
    const char* broken() const { return broken_; }

    // The rules one by one (CheckFrame calls them in this order). Each needs the frame for its message.
    // Money, temporary money and the level of the live record are never negative, and the level never goes
    // down during a run (a wrapped increment would).
    bool CheckMoneyAndLevel(long long frame);
    // GameManager's lives stay within 0..3.
    bool CheckLives(long long frame);
    // Every enemy and pick-up pool holds its authored number of live instances; each instance is listed as
    // available at most once, and exactly the inactive ones are; the spawner's counts stay in order, and
    // within their stage while a level is played.
    bool CheckPools(long long frame);
    // Each time the menu settles (state MENU, no transition or loading screen) the scene holds as many
    // objects as the first time it did: counted once no one-shot effect is waiting out its lifetime, or not
    // at all for a return that leaves the menu before then.
    bool CheckMenuObjects(long long frame);
    // Every running routine's component and object still exist and the object is active in the hierarchy.
    bool CheckRoutineOwners(long long frame);
    // No tween whose target is gone outlives a tween stage: one seen at two frame ends in a row is reported.
    bool CheckTweenTargets(long long frame);
    // In a frame with a save, the stored "_data" record reads back equal to the live one.
    bool CheckSavedRecord(long long frame);
    // A living enemy frozen at two frame ends in a row stands at the same place at both.
    bool CheckFrozenEnemies(long long frame);

private:
    bool EffectsPending();
    bool Break(const char* invariant, long long frame, const std::string& detail);

    static constexpr size_t kOrphanSlots = 64;  // orphans remembered from one frame end to the next
    std::array<uint64_t, kOrphanSlots> orphans_{};
    std::array<uint64_t, kOrphanSlots> previousOrphans_{};
    size_t previousOrphanCount_ = 0;
    int highestLevel_ = 0;
    long long menuObjects_ = -1;          // object count at the first settled menu; -1 before it
    std::vector<std::string> menuNames_;  // the objects' names then, to say what changed
    bool menuSettled_ = false;            // the menu was settled at the previous frame end
    bool menuCountDue_ = false;           // settled, and its objects not yet counted
    uint64_t saveCount_ = 0;
    // Per enemy instance, in pool order: whether it was frozen at the previous frame end, and where.
    struct FrozenAt {
        bool frozen = false;
        float x = 0, y = 0, z = 0;
    };
    std::vector<FrozenAt> frozen_;  // sized once, at the first look
    const char* broken_ = nullptr;
    std::string failure_;
    std::string what_;
};

}  // namespace sim
