#pragma once
// Sound effects, the looping beam hum and the music player.
#include <array>
#include <memory>
#include <string_view>

#include "base/const.h"
#include "base/singleton.h"

namespace pf {
class AudioClip;
class AudioSource;
}  // namespace pf

enum class SFX : int {
    ACCEPT = 0, BUY = 1, COIN = 2, DECLINE = 3, WIN = 4, LOSE = 5, RANDOM = 6, GETSKIN = 7, FINISH = 8,
    FINISH_HOLE = 9, LASER = 10, GETHIT = 11, ENEMY_DEAD = 12, THUNDER = 13, COLLECT = 14
};
// Music tracks: indices of the music table. MENU is the calm loop of the menu, shop and result screens;
// LEVEL the livelier one of play.
enum class BGM : int { MENU = 0, LEVEL = 1 };

class AudioManager : public SingletonBehaviour<AudioManager> {
public:
    // Update runs the music's crossfade and ducking, on unscaled time.
    AudioManager() { moments = kUpdate; }

    std::array<std::shared_ptr<const pf::AudioClip>, Const::TOTAL_SFX> SFXClip{};
    std::array<std::shared_ptr<const pf::AudioClip>, Const::TOTAL_BGM> BGMClip{};
    pf::Ref<pf::AudioSource> audioSourceBGM, audioSourceSFX, audioSourceSFXLaser;
    // The second music player: the track being faded out while audioSourceBGM fades the new one in.
    pf::Ref<pf::AudioSource> audioSourceBGMFade;

    pf::Routine Preload();
    void PlaySFX(SFX sfx);
    void PlayLaser();
    void StopLaser();
    void MuteSound(bool sound);
    // Stores BGM as not `sound` and mutes (or unmutes) both music players.
    void MuteBGM(bool sound);
    // Crossfades to the track over kCrossfadeSeconds of real time; the track already playing goes on
    // undisturbed. Muted while the stored BGM setting is off.
    void PlayBGM(BGM bgm);
    // Clip name of an effect tag; "" for tags without a clip or out of range.
    static std::string_view SBSFX(int tag);
    // Clip name of a music track ("Menu", "Level"); "" out of range.
    static std::string_view SBBGM(int tag);

    // The track last asked for, -1 before the first PlayBGM.
    int currentBGM() const { return currentBGM_; }
    // The gain the level's track is held at while time runs slowed (a grab). [Limit: 0..1]
    float musicDuck() const { return duck_; }

    void Update() override;

    static constexpr float kMusicVolume = 0.45f;
    static constexpr float kCrossfadeSeconds = 0.6f;  // [s] real time
    static constexpr float kDuckedGain = 0.35f;
    static constexpr float kDuckSeconds = 0.25f;  // [s] real time from full to ducked and back

private:
    pf::Routine LoadMusic(int tag);

    int currentBGM_ = -1;
    float fade_ = 1;         // 0..1 through the crossfade
    float fadeOutFrom_ = 0;  // the outgoing player's volume when the crossfade began
    float duck_ = 1;
};
