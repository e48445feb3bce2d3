/*
 * Drives the shop's unlock buttons from what the store holds. Enabling runs Refresh, which asks
 * isDone about each offer and sets its text and button colour from the answer; after a purchase
 * Refresh has to be called again, since nothing here polls.
 */
#include "Scripts/ShopOffers.h"

#include <stdexcept>

#include "Scripts/SavedProgress.h"

void ShopOffer::describe(engine::FieldList<ShopOffer>& f) {
    f.field("what", &ShopOffer::what)
        .field("button", &ShopOffer::button)
        .field("state", &ShopOffer::state)
        .field("offer", &ShopOffer::offer)
        .field("done", &ShopOffer::done)
        .field("doneColor", &ShopOffer::doneColor);
}

ENGINE_REGISTER(ShopOffers, engine::Behaviour) {
    c.field("manager", &ShopOffers::manager);
    c.field("offers", &ShopOffers::offers);
    c.op("Refresh", &ShopOffers::Refresh);
}

// The level count and the gun list come from the manager, so it must be set for any kind but
// "ads". "everything" asks the other three through this same method.
bool ShopOffers::isDone(const std::string& what) const {
    if (what == "ads") return saved::read(saved::RemoveAds) != 0;
    if (what == "levels")
        return saved::read(saved::TotalLevelUnlocked) >= static_cast<int>(manager->levelSelectionData.Levels.size());
    if (what == "parents") {
        // One gun whose key is not exactly 1 is enough to answer no; an empty list answers yes.
        for (std::size_t i = 0; i < manager->gunSelectionData.Guns.size(); ++i)
            if (saved::read(saved::CurrentGun(static_cast<int>(i))) != 1) return false;
        return true;
    }
    if (what == "everything") return isDone("ads") && isDone("levels") && isDone("parents");
    throw std::invalid_argument("shop offer \"" + what + "\" is none of ads, levels, parents, everything");
}

void ShopOffers::onEnable() { Refresh(); }

void ShopOffers::Refresh() {
    // The colours have to be taken before the loop below tints any button, or a done colour would
    // be remembered as the button's own. An offer without a button still gets an entry, so both
    // lists share one index.
    if (offerColors_.size() != offers.size()) {
        offerColors_.clear();
        for (const ShopOffer& o : offers) offerColors_.push_back(o.button ? o.button->color : engine::Color{});
    }
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const ShopOffer& o = offers[i];
        const bool done = isDone(o.what);
        if (o.state) o.state->text = done ? o.done : o.offer;
        if (o.button) o.button->color = done ? o.doneColor : offerColors_[i];
    }
}
