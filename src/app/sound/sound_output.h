#pragma once
namespace pf {
class Engine;
}

namespace app {

// The real mixer in place of the recording one; without a sound device the game runs silent (and says so
// on standard error).
void OpenSound(pf::Engine& engine);

// Pauses or resumes every channel and the music on the sound device, when one is open.
void PauseSound(bool paused);

}  // namespace app
