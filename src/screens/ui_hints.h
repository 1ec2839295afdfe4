#pragma once
// First-level hints: one short line at a time over the board that teaches the game without stopping it
// (where to drag, what the beam does, what the pick-up just taken does, that a grabbed character is freed
// by tapping). Each is shown once ever: what has been seen is kept under a preference key of its own.
#include "base/enums.h"
#include "platform/scene.h"

namespace pf {
class Text;
template <class T>
class TypeInfoBuilder;
}  // namespace pf

// Sits on the HUD panel; `panel` holds the hint's plate and `text` its line. Both take no presses.
class UIHints : public pf::Component {
public:
    UIHints() { moments = kUpdate; }

    // The hints' own bits in the store; each pick-up's is its PickUpKind::hintBit. Stored bits keep their
    // meaning: none moves, and a new hint takes a free one.
    enum Hint : int { kSteer = 0, kBeam = 1, kGrab = 5 };
    // One past the highest bit in use.
    static constexpr int kCount = [] {
        int top = kGrab;
        for (const PickUpKind& k : kPickUpKinds) top = k.hintBit > top ? k.hintBit : top;
        return top + 1;
    }();
    static constexpr const char* kSeenKey = "hintsSeen";

    pf::Ref<pf::GameObject> panel;  // authored
    pf::Ref<pf::Text> text;         // authored
    float seconds = 4;              // authored: how long a hint stays, real seconds (the grab's: the grab)
    // A hint on screen this long (real seconds) has been read: cut short after that it is not shown again.
    static constexpr float kReadSeconds = 1.5f;

    // A pick-up was taken; `label` is its HUD label index (PickUpKind::label).
    void PickedUp(int label);
    // The hint showing, or -1.
    int Current() const { return current_; }
    // The hints seen so far, as the store holds them (bits by Hint; anything else stored reads as none).
    static int SeenMask();
    // The line of a hint; `she` picks the grab hint's words for the girl.
    static const char* TextOf(int hint, bool she);

    // Makes room in `text` for the longest line, so showing one in play reaches no heap.
    void Start() override;
    void Update() override;
    static void Reflect(pf::TypeInfoBuilder<UIHints>& b);

private:
    void Queue(int hint);
    // Shown at once; the hint it replaces goes back in the queue.
    void ShowNow(int hint);
    void Show(int hint);
    void Hide();

    int current_ = -1;
    float shownFor_ = 0;
    int pending_ = 0;
    int seen_ = 0;
    bool wasPlaying_ = false;
    bool wasTapping_ = false;
};
