/*
 * Fills an unlock meter by half per showing and offers a locked character once it is full.
 * Enabling the panel picks the character and starts AddPerc, which raises the saved gunsFiller;
 * onFrame moves the visible fill towards that value, and AddPerc waits for it to arrive before
 * showing the buttons. The saved value therefore links the two and carries progress between
 * showings. Accepting the offer plays a rewarded ad, whose callback saves the unlock and closes
 * the panel.
 */
#include "Scripts/CharacterUnlockManager.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "Ads/AdManager.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/runtime.h"
#include "engine/time.h"

ENGINE_REGISTER(CharacterUnlockManager, engine::Behaviour) {
    c.field("ary_charcters", &CharacterUnlockManager::ary_charcters);
    c.field("btn_rewarded", &CharacterUnlockManager::btn_rewarded);
    c.field("txt_perc", &CharacterUnlockManager::txt_perc);
    c.field("particles", &CharacterUnlockManager::particles);
    c.field("particles_half", &CharacterUnlockManager::particles_half);
    c.field("btn_exit", &CharacterUnlockManager::btn_exit);
    c.field("btn_noThanks", &CharacterUnlockManager::btn_noThanks);
    c.op("OnRewardedBuy", &CharacterUnlockManager::OnRewardedBuy);
    c.routine("AddPerc", &CharacterUnlockManager::AddPerc);
    c.routine("Off", &CharacterUnlockManager::Off);
}

namespace {

constexpr float kEmpty = 0.0f;
constexpr float kHalf = 0.5f;
constexpr float kFull = 1.0f;
constexpr float kFillPerSecond = 0.2f;
constexpr const char* kHalfText = "50 % Unlocked";
constexpr const char* kFullText = "Congartulations character is Unlocked";

// The character index a display is named by: the whole name in plain decimal.
int indexFromName(const engine::Object& display) {
    const std::string& name = display.name();
    std::size_t used = 0;
    int id = -1;
    try {
        id = std::stoi(name, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops at the first character it cannot use, so "3a" yields 3 with one of two characters
    // used and is refused. Signs need their own test because stoi accepts them: "+3" would
    // otherwise pass as 3.
    if (name.empty() || used != name.size() || name.front() == '-' || name.front() == '+')
        throw std::runtime_error("character display " + display.path() + " is not named by its index");
    return id;
}

}  // namespace

void CharacterUnlockManager::onEnable() {
    // A full meter has had its offer: a new cycle begins.
    if (saved::read(saved::gunsFiller) == kFull) saved::write(saved::gunsFiller, kEmpty);
    Init();
    btn_exit->setActive(false);
    btn_rewarded->setActive(false);
}

void CharacterUnlockManager::Init() {
    // Ownership is read by position here but written by the display's name in unlockOffered, so
    // each display must be named by its position in ary_charcters.
    for (std::size_t i = 0; i < ary_charcters.size(); ++i)
        if (saved::read(saved::CurrentGun(static_cast<int>(i))) == 0) list_privateCharacters.push_back(ary_charcters[i]);
    if (list_privateCharacters.empty()) {
        // Every character is owned: nothing to offer.
        object().setActive(false);
        return;
    }
    myGunIndex = engine::Runtime::current().random().range(0, 1);
    list_privateCharacters[static_cast<std::size_t>(myGunIndex)]->setActive(true);
    startRoutine("AddPerc");
}

engine::FillImage* CharacterUnlockManager::offeredFill() const {
    // Returns nullptr while no valid character is picked or its first child has no fill image;
    // onFrame then does nothing and the waits in AddPerc go on waiting.
    if (myGunIndex < 0 || static_cast<std::size_t>(myGunIndex) >= list_privateCharacters.size()) return nullptr;
    engine::Object* meter = list_privateCharacters[static_cast<std::size_t>(myGunIndex)]->child(0);
    return meter ? meter->get<engine::FillImage>() : nullptr;
}

void CharacterUnlockManager::onFrame() {
    engine::FillImage* fill = offeredFill();
    if (!fill) return;
    const float target = saved::read(saved::gunsFiller);
    // At 0.2 per second half a meter takes 2.5 s; a frame of 0.02 s moves it by 0.004.
    const float step = kFillPerSecond * engine::Runtime::current().deltaTime();
    const float now = fill->fill();
    // The last step lands exactly on the stored value, which the fill routine waits for.
    if (std::fabs(target - now) <= step) fill->setFill(target);
    else fill->setFill(now + (target > now ? step : -step));
}

engine::Routine CharacterUnlockManager::AddPerc() {
    co_await engine::waitSeconds(1);
    if (saved::read(saved::gunsFiller) == kEmpty) {
        particles_half->setActive(true);
        // Saving the new value is what sets the fill moving, and it keeps the progress even if the
        // panel closes before the animation ends.
        saved::write(saved::gunsFiller, kHalf);
        co_await engine::waitSeconds(1.5);
        txt_perc->text = kHalfText;
        txt_perc->object().setActive(true);
        co_await engine::waitUntil([this] {
            engine::FillImage* f = offeredFill();
            return f && f->fill() == kHalf;
        });
        btn_exit->setActive(true);
    } else {
        // Any value other than 0 completes the meter. From 0.5 the fill needs 2.5 s, so the text,
        // due after 1.5 s, appears about a second before the offer button.
        saved::write(saved::gunsFiller, kFull);
        co_await engine::waitSeconds(1.5);
        txt_perc->text = kFullText;
        txt_perc->object().setActive(true);
        co_await engine::waitUntil([this] {
            engine::FillImage* f = offeredFill();
            return f && f->fill() == kFull;
        });
        btn_rewarded->setActive(true);
        btn_exit->setActive(false);
        // The way to decline appears 3 s after the offer itself.
        co_await engine::waitSeconds(3);
        btn_noThanks->setActive(true);
    }
}

void CharacterUnlockManager::OnRewardedBuy() {
    Tamsel_SoundManager::instance->PlayBtnSound();
    AdManager* ads = AdManager::Instance.get();
    if (!ads) return;
    // The ad may end after this panel is gone, so the callback holds a weak handle and unlocks
    // nothing if the panel no longer exists.
    engine::Ref<CharacterUnlockManager> self(this);
    ads->Applovin_Show_Rewarded_Ad([self] {
        if (CharacterUnlockManager* meter = self.get()) meter->unlockOffered();
    });
}

void CharacterUnlockManager::unlockOffered() {
    if (myGunIndex < 0 || static_cast<std::size_t>(myGunIndex) >= list_privateCharacters.size())
        throw std::runtime_error("the character unlock meter has no character on offer");
    // Both checks that can throw come before the first write, so a missing pick or a badly named
    // display saves nothing.
    const int id = indexFromName(*list_privateCharacters[static_cast<std::size_t>(myGunIndex)]);
    saved::write(saved::CurrentGun(id), 1);
    // The new character is also selected at once, not just marked as owned.
    saved::write(saved::SelectedGun, id);
    particles->setActive(true);
    txt_perc->text = kFullText;
    btn_rewarded->setActive(false);
    txt_perc->object().setActive(true);
    startRoutine("Off");
}

engine::Routine CharacterUnlockManager::Off() {
    // Leaves the particles and the text up for 2 s before the panel closes.
    co_await engine::waitSeconds(2);
    object().setActive(false);
}
