// The shop's unlock buttons, each with what it costs and what it does: every
// offer's state line reads its offer until the store shows it done, then says
// so, and the button takes its done colour. It reads the keys the unlock
// operations write; it never writes one.
#pragma once

#include <string>
#include <vector>

#include "Scripts/Tamsel_MainMenuManager.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

struct ShopOffer {
    // "ads", "levels", "parents" or "everything".
    std::string what;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> state;
    std::string offer;  // shown until it is done, price first
    std::string done;
    engine::Color doneColor{0.38f, 0.38f, 0.38f, 1};  // the button once done
    static void describe(engine::FieldList<ShopOffer>& f);
};

class ShopOffers : public engine::Behaviour {
    ENGINE_COMPONENT(ShopOffers)
public:
    ShopOffers() = default;

    engine::Ref<Tamsel_MainMenuManager> manager;
    std::vector<ShopOffer> offers;

    void onEnable() override;
    // Bound after each unlock operation on its button.
    void Refresh();

    // Whether the store already holds what an offer grants; an unknown kind
    // is an error naming it.
    bool isDone(const std::string& what) const;

private:
    std::vector<engine::Color> offerColors_;  // each button's own colour, kept from the first refresh
};
