/*
 * Connects the SDL mixer to the engine's audio system and pauses it as a whole. The output is
 * handed over only after it has opened, so a failed Open leaves the engine's current output in
 * place.
 */
#include "app/sound/sound_output.h"

#include <SDL2/SDL_mixer.h>

#include <iostream>
#include <memory>
#include <string>

#include "app/sound/sdl_audio.h"
#include "platform/audio_source.h"
#include "platform/engine.h"

namespace app {

void OpenSound(pf::Engine& engine) {
    auto output = std::make_unique<SdlAudioOutput>();
    std::string error;
    if (!output->Open(&error)) {
        std::cerr << "beamduo: no sound: " << error << "\n";
        return;
    }
    engine.Get<pf::AudioSystem>().SetOutput(std::move(output));
}

void PauseSound(bool paused) {
    // Mix_QuerySpec answers 0 while no device is open.
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

}  // namespace app
