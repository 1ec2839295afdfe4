#include "content/audio_manager.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "content/preloader.h"
#include "core/game_manager.h"
#include "platform/assert.h"
#include "platform/audio_source.h"
#include "platform/time.h"

namespace {

constexpr float kLaserSilent = 0.f;
// Set when the players are made and overwritten before the hum starts; never heard.
constexpr float kLaserInitialVolume = 0.3f;

// Players are made on the manager's own object with play-on-creation off.
pf::Ref<pf::AudioSource> MakePlayer(pf::GameObject& host) {
    pf::AudioSource& source = host.AddComponent<pf::AudioSource>();
    source.playOnAwake = false;
    return source;
}

}  // namespace

pf::Routine AudioManager::Preload() {
    // This routine usually runs nested in another component's routine: hold the manager by reference and
    // stop quietly if it goes away between steps.
    pf::Ref<AudioManager> self(this);

    audioSourceSFX = MakePlayer(gameObject());
    audioSourceBGM = MakePlayer(gameObject());
    audioSourceSFXLaser = MakePlayer(gameObject());
    audioSourceSFXLaser->volume = kLaserInitialVolume;
    audioSourceBGMFade = MakePlayer(gameObject());

    SFXClip.fill(nullptr);
    BGMClip.fill(nullptr);
    // The music loads beside the effects rather than after them: start-up takes no longer for it, and the
    // first track is wanted only at the menu, a second and more after the loads are done. So do the effects
    // added after the first fifteen tags (grab, taps, hearts, refusals, kill takes): none is wanted before
    // play, and start-up keeps its length.
    for (int tag = 0; tag < Const::TOTAL_BGM; ++tag) StartCoroutine(LoadBeside(true, tag));
    for (int tag = kSerialSFX; tag < Const::TOTAL_SFX; ++tag) StartCoroutine(LoadBeside(false, tag));

    co_await pf::WaitForFixedUpdate{};

    // One clip after another, never in parallel.
    for (int tag = 0; tag < kSerialSFX; ++tag) {
        if (!self) co_return;
        const std::string_view name = SBSFX(tag);
        if (name.empty()) continue;
        co_await PreLoader::LoadAudio(std::string(Const::SFX_PATH) + std::string(name),
                                      [self, tag](std::shared_ptr<const pf::AudioClip> clip) {
                                          if (AudioManager* m = self.Get())
                                              m->SFXClip[size_t(tag)] = std::move(clip);
                                      });
    }
    if (!self) co_return;

    // The hum plays from here on for the life of the game; PlayLaser and StopLaser only change its loudness,
    // so it never restarts from its beginning.
    if (pf::AudioSource* hum = audioSourceSFXLaser.Get()) {
        hum->volume = kLaserSilent;
        hum->loop = true;
        hum->clip = SFXClip[size_t(SFX::LASER)];
        hum->Play();
    }
}

pf::Routine AudioManager::LoadBeside(bool music, int tag) {
    auto keep = [self = pf::Ref<AudioManager>(this), music, tag](std::shared_ptr<const pf::AudioClip> clip) {
        if (AudioManager* m = self.Get())
            (music ? m->BGMClip[size_t(tag)] : m->SFXClip[size_t(tag)]) = std::move(clip);
    };
    const std::string path = music ? std::string(Const::BGM_PATH) + std::string(SBBGM(tag))
                                   : std::string(Const::SFX_PATH) + std::string(SBSFX(tag));
    co_await PreLoader::LoadAudio(path, keep);
}

void AudioManager::PlaySFX(SFX sfx) {
    int index = int(sfx);
    if (index < 0 || index >= Const::TOTAL_SFX) return;
    pf::AudioSource* player = audioSourceSFX.Get();
    if (!player) return;  // before Preload
    if (sfx == SFX::ENEMY_DEAD) {
        static constexpr SFX kTakes[] = {SFX::ENEMY_DEAD, SFX::ENEMY_DEAD_2, SFX::ENEMY_DEAD_3};
        index = int(kTakes[size_t(killTake_)]);
        killTake_ = (killTake_ + 1) % int(std::size(kTakes));
    }
    const auto& clip = SFXClip[size_t(index)];
    if (!clip) return;
    player->PlayOneShot(clip, 1.f);
    if (!player->mute) ++plays_[size_t(index)];
}

void AudioManager::PlayLaser() {
    if (pf::AudioSource* hum = audioSourceSFXLaser.Get()) hum->volume = AudioManager::kLaserAudible;
}

void AudioManager::StopLaser() {
    if (pf::AudioSource* hum = audioSourceSFXLaser.Get()) hum->volume = kLaserSilent;
}

void AudioManager::MuteSound(bool sound) {
    // The music player is left alone: music has its own setting.
    if (pf::AudioSource* sfx = audioSourceSFX.Get()) sfx->mute = sound;
    if (pf::AudioSource* hum = audioSourceSFXLaser.Get()) hum->mute = sound;
    if (GameManager* game = GameManager::Instance()) game->SetSound(!sound);
}

void AudioManager::MuteBGM(bool sound) {
    if (pf::AudioSource* music = audioSourceBGM.Get()) music->mute = sound;
    if (pf::AudioSource* fading = audioSourceBGMFade.Get()) fading->mute = sound;
    if (GameManager* game = GameManager::Instance()) game->SetBGM(!sound);
}

void AudioManager::PlayBGM(BGM bgm) {
    const int index = int(bgm);
    PF_ASSERT(index >= 0 && index < Const::TOTAL_BGM, "PlayBGM: no such music track");
    if (index < 0 || index >= Const::TOTAL_BGM) return;
    pf::AudioSource* current = audioSourceBGM.Get();
    pf::AudioSource* spare = audioSourceBGMFade.Get();
    if (!current || !spare) return;  // before Preload
    // Coming back to the menu from its overlays must not start its track again.
    if (index == currentBGM_ && current->isPlaying()) return;
    currentBGM_ = index;

    // The track playing now fades out from where it stands; the new one comes in on the other player. A
    // crossfade cut short leaves its outgoing track behind: that one is the quietest and simply stops.
    spare->Stop();
    std::swap(audioSourceBGM, audioSourceBGMFade);
    fadeOutFrom_ = current->isPlaying() ? current->volume : 0.f;
    fade_ = 0;
    const GameManager* game = GameManager::Instance();
    const bool muted = game != nullptr && !game->BGM();
    spare->loop = true;
    spare->clip = BGMClip[size_t(index)];
    spare->volume = 0;
    spare->mute = muted;
    current->mute = muted;
    spare->Play();
}

void AudioManager::Update() {
    pf::AudioSource* in = audioSourceBGM.Get();
    if (!in) return;
    const float dt = pf::Time::UnscaledDeltaTime();
    if (fade_ < 1) fade_ = std::min(1.f, fade_ + dt / kCrossfadeSeconds);
    // The level's track steps back while a grab slows time, so the taps and the countdown stand out.
    const bool slowed = currentBGM_ == int(BGM::LEVEL) && pf::Time::TimeScale() < 1;
    const float target = slowed ? kDuckedGain : 1.f;
    const float step = dt * (1 - kDuckedGain) / kDuckSeconds;
    duck_ = duck_ < target ? std::min(target, duck_ + step) : std::max(target, duck_ - step);

    in->volume = kMusicVolume * fade_ * duck_;
    if (pf::AudioSource* out = audioSourceBGMFade.Get()) {
        out->volume = fadeOutFrom_ * (1 - fade_);
        if (fade_ >= 1 && out->isPlaying()) out->Stop();
    }
}

static_assert(
    [] {
        for (size_t i = 0; i < kSoundKinds.size(); ++i)
            if (int(kSoundKinds[i].sfx) != int(i)) return false;
        return true;
    }(),
    "kSoundKinds lists every tag once, in tag order");

std::string_view AudioManager::SBSFX(int tag) {
    return tag >= 0 && tag < Const::TOTAL_SFX ? kSoundKinds[size_t(tag)].clip : std::string_view();
}

std::string_view AudioManager::SBBGM(int tag) {
    switch (tag) {
        case 0:
            return "Menu";
        case 1:
            return "Level";
        case 2:
            return "Level_2";
        default:
            return "";
    }
}

BGM AudioManager::LevelTrack(int level) {
    return level % 2 == 0 ? BGM::LEVEL_2 : BGM::LEVEL;
}
