// The game's sound sources and the operations that play music, jingles and
// clicks. Exactly one manager is registered at a time: a manager created while a
// live one is registered removes its own object, so a scene may carry its own
// manager or rely on one that survives scene loads.
#pragma once

#include "engine/audio/sound_clip.h"
#include "engine/audio/sound_source.h"
#include "engine/component.h"
#include "engine/handle.h"

class Tamsel_SoundManager : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_SoundManager)
public:
    Tamsel_SoundManager() = default;

    static engine::Ref<Tamsel_SoundManager> instance;

    engine::Ref<engine::SoundSource> SoundManager_BgSoundeSource;  // music and the result jingles
    engine::Ref<engine::SoundSource> SoundManager_BtnClickSource;
    engine::Ref<engine::SoundSource> InteractItem;
    engine::Ref<engine::SoundSource> clapping;
    engine::Ref<engine::SoundSource> laugh;
    engine::Ref<engine::SoundSource> cry;
    engine::SoundClip SoundManager_MainMenuClip;
    engine::SoundClip SoundManager_GameplayClip;
    engine::SoundClip SoundManager_BtnSoundClip;
    engine::SoundClip SoundManager_LevelCompleteClip;
    engine::SoundClip SoundManager_LevelFailClip;
    engine::SoundClip laughmen;

    void onCreate() override;

    // Prepares the music and click sources; plays nothing.
    void InitalizeSounds();
    void PlayBtnSound();
    void playMainMenuSound(float Volume);
    void playGameplaySound(float Volume);
    void playLevelCompleteSound(float Volume);
    void playLevelFailSound(float Volume);
    void PlayIteractSound();

private:
    void playMusic(const engine::SoundClip& clip, float volume);
    void playJingle(const engine::SoundClip& clip, float volume);
};
