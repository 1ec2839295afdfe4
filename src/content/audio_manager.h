#pragma once
// Sound effects, the looping beam hum and the music player.
#include <array>
#include <memory>
#include <string_view>

#include "content/const.h"
#include "core/singleton.h"

namespace pf {
class AudioClip;
class AudioSource;
}  // namespace pf

enum class SFX : int {
    ACCEPT = 0, BUY = 1, COIN = 2, DECLINE = 3, WIN = 4, LOSE = 5, RANDOM = 6, GETSKIN = 7, FINISH = 8,
    FINISH_HOLE = 9, LASER = 10, GETHIT = 11, ENEMY_DEAD = 12, THUNDER = 13, COLLECT = 14
};
// Music tracks: indices of the music table, no named members.
enum class BGM : int {};

class AudioManager : public SingletonBehaviour<AudioManager> {
public:
    AudioManager() { moments = 0; }

    std::array<std::shared_ptr<const pf::AudioClip>, Const::TOTAL_SFX> SFXClip{};
    std::array<std::shared_ptr<const pf::AudioClip>, Const::TOTAL_BGM> BGMClip{};
    pf::Ref<pf::AudioSource> audioSourceBGM, audioSourceSFX, audioSourceSFXLaser;

    pf::Routine Preload();
    void PlaySFX(SFX sfx);
    void PlayLaser();
    void StopLaser();
    void MuteSound(bool sound);
    void MuteBGM(bool sound);
    void PlayBGM(BGM bgm);
    // Clip name of an effect tag; "" for tags without a clip or out of range.
    static std::string_view SBSFX(int tag);
};
