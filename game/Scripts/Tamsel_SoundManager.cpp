/*
 * Plays the game's music, jingles and button sounds through sources assigned in the scene. Music
 * and jingles share one background source, so starting either replaces what it was playing; clicks
 * and the interaction sound have sources of their own. The first manager created claims the static
 * instance, through which other scripts reach it, and sets up its sources at once.
 */
#include "Scripts/Tamsel_SoundManager.h"

#include "engine/object.h"
#include "engine/runtime.h"

engine::Ref<Tamsel_SoundManager> Tamsel_SoundManager::instance;

ENGINE_REGISTER(Tamsel_SoundManager, engine::Behaviour) {
    c.field("SoundManager_BgSoundeSource", &Tamsel_SoundManager::SoundManager_BgSoundeSource);
    c.field("SoundManager_BtnClickSource", &Tamsel_SoundManager::SoundManager_BtnClickSource);
    c.field("InteractItem", &Tamsel_SoundManager::InteractItem);
    c.field("clapping", &Tamsel_SoundManager::clapping);
    c.field("laugh", &Tamsel_SoundManager::laugh);
    c.field("cry", &Tamsel_SoundManager::cry);
    c.field("SoundManager_MainMenuClip", &Tamsel_SoundManager::SoundManager_MainMenuClip);
    c.field("SoundManager_GameplayClip", &Tamsel_SoundManager::SoundManager_GameplayClip);
    c.field("SoundManager_BtnSoundClip", &Tamsel_SoundManager::SoundManager_BtnSoundClip);
    c.field("SoundManager_LevelCompleteClip", &Tamsel_SoundManager::SoundManager_LevelCompleteClip);
    c.field("SoundManager_LevelFailClip", &Tamsel_SoundManager::SoundManager_LevelFailClip);
    c.field("laughmen", &Tamsel_SoundManager::laughmen);
    c.op("InitalizeSounds", &Tamsel_SoundManager::InitalizeSounds);
    c.op("PlayBtnSound", &Tamsel_SoundManager::PlayBtnSound);
    c.op("playMainMenuSound", &Tamsel_SoundManager::playMainMenuSound);
    c.op("playGameplaySound", &Tamsel_SoundManager::playGameplaySound);
    c.op("playLevelCompleteSound", &Tamsel_SoundManager::playLevelCompleteSound);
    c.op("playLevelFailSound", &Tamsel_SoundManager::playLevelFailSound);
    c.op("PlayIteractSound", &Tamsel_SoundManager::PlayIteractSound);
}

void Tamsel_SoundManager::onCreate() {
    // A registered manager whose scene was replaced reads as gone: take its place.
    if (instance) {
        // Removes the whole object, not just this component. Returning here keeps the duplicate
        // from claiming the instance or setting up its sources.
        engine::Runtime::current().destroy(object());
        return;
    }
    instance = this;
    // Here rather than at scene start: the scene's manager asks for its music
    // when the scene starts, and setting the clip then could cut that music off.
    InitalizeSounds();
}

// Can be called again while music plays: the click source is set up anew each time, the background
// source only when idle. The menu clip is loaded but not started; that takes a call such as
// playMainMenuSound.
void Tamsel_SoundManager::InitalizeSounds() {
    SoundManager_BtnClickSource->setClip(SoundManager_BtnSoundClip);
    SoundManager_BtnClickSource->setPlayOnEnable(false);
    SoundManager_BtnClickSource->setLoop(false);
    // Music that is already playing stays as it is: a new clip would stop it.
    if (!SoundManager_BgSoundeSource->isPlaying()) {
        SoundManager_BgSoundeSource->setClip(SoundManager_MainMenuClip);
        SoundManager_BgSoundeSource->setLoop(true);
    }
}

void Tamsel_SoundManager::PlayBtnSound() { SoundManager_BtnClickSource->play(); }

// Looping is turned on every time because a jingle leaves it off on the same source.
void Tamsel_SoundManager::playMusic(const engine::SoundClip& clip, float volume) {
    SoundManager_BtnClickSource->setLoop(false);
    SoundManager_BgSoundeSource->setLoop(true);
    SoundManager_BgSoundeSource->setClip(clip);
    SoundManager_BgSoundeSource->setVolume(volume);
    SoundManager_BgSoundeSource->play();
}

// With looping off the clip sounds once. It takes the music's place, and the music does not resume
// by itself: the next playMusic call has to set its clip, loop and volume again.
void Tamsel_SoundManager::playJingle(const engine::SoundClip& clip, float volume) {
    SoundManager_BgSoundeSource->setLoop(false);
    SoundManager_BgSoundeSource->setClip(clip);
    SoundManager_BgSoundeSource->setVolume(volume);
    SoundManager_BgSoundeSource->play();
}

// These four differ only in clip and in looping or not. The volume is passed on unchanged and
// stays on the background source until the next such call.
void Tamsel_SoundManager::playMainMenuSound(float Volume) { playMusic(SoundManager_MainMenuClip, Volume); }
void Tamsel_SoundManager::playGameplaySound(float Volume) { playMusic(SoundManager_GameplayClip, Volume); }
void Tamsel_SoundManager::playLevelCompleteSound(float Volume) { playJingle(SoundManager_LevelCompleteClip, Volume); }
void Tamsel_SoundManager::playLevelFailSound(float Volume) { playJingle(SoundManager_LevelFailClip, Volume); }
void Tamsel_SoundManager::PlayIteractSound() { InteractItem->play(); }
