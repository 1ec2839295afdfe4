#pragma once
// Registers the game's component and record types with the field registry (platform/fields.h), after the
// engine's own. Call once before loading content (the runner, the window, the content checker and tests do);
// calling again does nothing. Also sets the game's layer matrix (GameCollisionMatrix) as the project's.
void RegisterGameTypes();

namespace pf {
class CollisionMatrix;
}
// Which layers meet: enemies and pick-ups meet only the characters; everything else meets everything.
pf::CollisionMatrix GameCollisionMatrix();
