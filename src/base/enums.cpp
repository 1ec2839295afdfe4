/*
 * Looks up rows of the kind tables by value, tag or label, and turns enum values into names.
 * Lookups by value index the table directly, which its checked value order allows.
 */
#include "base/enums.h"

#include "platform/assert.h"

namespace {

template <class Table, class E>
std::string_view NameIn(const Table& table, E value) {
    // A negative value becomes a huge index here, so it also yields "?".
    const size_t i = size_t(value);
    return i < table.size() ? std::string_view(table[i].name) : std::string_view("?");
}

}  // namespace

const PickUpKind& KindOf(Enums::POWERUPTYPE type) {
    PF_ASSERT(size_t(type) < kPickUpKinds.size(), "a POWERUPTYPE of the table");
    return kPickUpKinds[size_t(type)];
}

const EnemyKind& KindOf(Enums::EnemyType type) {
    PF_ASSERT(size_t(type) < kEnemyKinds.size(), "an EnemyType of the table");
    return kEnemyKinds[size_t(type)];
}

const PickUpKind* PickUpKindOfTag(std::string_view tag) {
    for (const PickUpKind& k : kPickUpKinds)
        if (tag == k.tag) return &k;
    return nullptr;
}

const PickUpKind* PickUpKindOfLabel(int label) {
    // Labels follow the HUD's order, so the rows are searched: label 0 is INVUL, which sits in row
    // 1.
    for (const PickUpKind& k : kPickUpKinds)
        if (k.label == label) return &k;
    return nullptr;
}

std::string_view ToString(UISTATE state) {
    return NameIn(kStateKinds, state);
}

std::string_view ToString(Enums::PLAYER player) {
    return player == Enums::PLAYER_2 ? "PLAYER_2" : "PLAYER_1";
}

std::string_view ToString(Enums::EnemyType type) {
    return NameIn(kEnemyKinds, type);
}

std::string_view ToString(Enums::POWERUPTYPE type) {
    return NameIn(kPickUpKinds, type);
}
