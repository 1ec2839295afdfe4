#pragma once
// Fixed resource folders and counts. A resource path is a folder followed directly by a name.
#include <cstdint>

struct Const {
    static constexpr const char* UI_PATH = "Prefabs/UI/";
    static constexpr const char* SFX_PATH = "Audio/SFX/";
    static constexpr const char* BGM_PATH = "Audio/BGM/";
    static constexpr const char* PARTICLE_PATH = "Prefabs/VFX/";
    static constexpr const char* STAGE_PATH = "Prefabs/Stages/Stage";
    static constexpr int32_t TOTAL_SFX = 21;
    static constexpr int32_t TOTAL_BGM = 3;
    static constexpr int32_t TOTAL_LEVEL = 50;
    static constexpr float MAX_LENGTH = 10.0f;
};
