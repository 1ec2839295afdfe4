#pragma once
// Scenes built in code for the window's own use: a look at every primitive and shader, and a grid of
// primitives for measuring the renderer. Both bring their own camera tagged "MainCamera".
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace app {

// A small board: the red box at the centre of the view, the two figures joined by a beam, dissolving
// enemies, trees, a glowing pick-up with sparkles, soft shadows.
void BuildShowcase(pf::Scene& scene);

// `count` primitives in total (the ground plane included), of every kind and shader, turning in place.
// [Limit: count >= 1]
void BuildGrid(pf::Scene& scene, int count);

// Builds the scene named "showcase", "grid" (with `count`) or "empty". False with a message for other names.
bool BuildNamedScene(std::string_view name, int count, pf::Scene& scene, std::string* error);

}  // namespace app
