#pragma once
// Sound effects, the looping beam hum and the music player.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/const.h"
#include "base/singleton.h"

namespace pf {
class AudioClip;
class AudioSource;
}  // namespace pf

enum class SFX : int {
    ACCEPT = 0,
    BUY = 1,
    COIN = 2,
    DECLINE = 3,
    WIN = 4,
    LOSE = 5,
    RANDOM = 6,
    GETSKIN = 7,
    FINISH = 8,
    FINISH_HOLE = 9,
    LASER = 10,
    GETHIT = 11,
    ENEMY_DEAD = 12,
    THUNDER = 13,
    COLLECT = 14,
    // Feedback added after the first fourteen clips; the last two are further takes of ENEMY_DEAD.
    GRAB = 15,
    TAP = 16,
    HEART_LOST = 17,
    REFUSE = 18,
    ENEMY_DEAD_2 = 19,
    ENEMY_DEAD_3 = 20
};
// Music tracks: indices of the music table. MENU is the calm loop of the menu, shop and result screens;
// LEVEL and LEVEL_2 the livelier ones of play, taken in turn from one level to the next (LevelTrack).
enum class BGM : int { MENU = 0, LEVEL = 1, LEVEL_2 = 2 };

// Every kind of sound effect, in tag order: its name in the state line and its clip under SFX_PATH ("": no
// clip). The one list: the preload, the content check and the names all read it.
struct SoundKind {
    SFX sfx;
    std::string_view key;
    std::string_view clip;
};
inline constexpr std::array<SoundKind, Const::TOTAL_SFX> kSoundKinds{{
    {SFX::ACCEPT, "ACCEPT", "Button"},                    // confirming buttons and toggles of all screens
    {SFX::BUY, "BUY", "BuyButton"},                       // a purchase in the shop
    {SFX::COIN, "COIN", "Coin"},                          // each coin of the result screens' payout
    {SFX::DECLINE, "DECLINE", "Decline"},                 // the leave screen's cancel
    {SFX::WIN, "WIN", "Win"},                             // the win screen appearing
    {SFX::LOSE, "LOSE", "Lose"},                          // the lose screen appearing
    {SFX::RANDOM, "RANDOM", "Random"},                    // a pick-up dropping onto the board
    {SFX::GETSKIN, "GETSKIN", "GetSkin"},                 // equipping a skin in the shop
    {SFX::FINISH, "FINISH", "Finish_Cheer"},              // the level won, as the confetti flies
    {SFX::FINISH_HOLE, "FINISH_HOLE", "Finish_Hole_01"},  // the level lost, with the last heart
    {SFX::LASER, "LASER", "Laser"},                       // the beam hum loop (never through PlaySFX)
    {SFX::GETHIT, "GETHIT", ""},                          // no clip
    {SFX::ENEMY_DEAD, "ENEMY_DEAD", "Enemy dead"},  // an enemy's death, in turn with the two takes below
    {SFX::THUNDER, "THUNDER", "Thunder"},           // a character's thunder strike
    {SFX::COLLECT, "COLLECT", "Collect"},           // picking up any pick-up
    {SFX::GRAB, "GRAB", "Grab"},                    // a character seized
    {SFX::TAP, "TAP", "Tap"},                       // each escape tap
    {SFX::HEART_LOST, "HEART_LOST", "HeartLost"},   // a life lost
    {SFX::REFUSE, "REFUSE", "Refuse"},              // a buy press the money does not reach
    {SFX::ENEMY_DEAD_2, "ENEMY_DEAD_2", "Enemy dead_2"},
    {SFX::ENEMY_DEAD_3, "ENEMY_DEAD_3", "Enemy dead_3"},
}};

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
    // ENEMY_DEAD plays its three takes in turn (ENEMY_DEAD, ENEMY_DEAD_2, ENEMY_DEAD_3), so a run of kills
    // is heard as a run of different notes.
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
    // Clip name of a music track ("Menu", "Level", "Level_2"); "" out of range.
    static std::string_view SBBGM(int tag);
    // The play track of a level: LEVEL for odd level numbers, LEVEL_2 for even ones, so consecutive levels
    // never share a loop and a retry keeps its own.
    static BGM LevelTrack(int level);

    // How many times each kind has been heard since start-up (played with a clip on an unmuted player),
    // indexed by tag; the state line shows it as sound.plays.
    const std::array<uint32_t, Const::TOTAL_SFX>& plays() const { return plays_; }

    // The track last asked for, -1 before the first PlayBGM.
    int currentBGM() const { return currentBGM_; }
    // The gain the level's track is held at while time runs slowed (a grab). [Limit: 0..1]
    float musicDuck() const { return duck_; }

    void Update() override;

    // Levels for a phone's speaker, over tracks mastered to -16 dBFS RMS and effects to -13: the music sits
    // about 5 dB under the effects, the hum (while the beam is on) about 5 dB under the music.
    static constexpr float kMusicVolume = 0.55f;
    static constexpr float kLaserAudible = 0.3f;
    static constexpr float kCrossfadeSeconds = 0.6f;  // [s] real time
    static constexpr float kDuckedGain = 0.35f;
    static constexpr float kDuckSeconds = 0.25f;  // [s] real time from full to ducked and back

private:
    // Loads a music track (`music`) or an effect into its table, beside the one-after-another loads.
    pf::Routine LoadBeside(bool music, int tag);
    // Tags below this load one after another in Preload; the later ones beside them.
    static constexpr int kSerialSFX = int(SFX::GRAB);

    std::array<uint32_t, Const::TOTAL_SFX> plays_{};
    int killTake_ = 0;
    int currentBGM_ = -1;
    float fade_ = 1;         // 0..1 through the crossfade
    float fadeOutFrom_ = 0;  // the outgoing player's volume when the crossfade began
    float duck_ = 1;
};
