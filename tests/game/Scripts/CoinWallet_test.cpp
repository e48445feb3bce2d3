// The coin wallet rule both screen managers share: add and deduct read the store
// just before they write, then refresh the manager's copy and labels.
#include <gtest/gtest.h>

#include <climits>

#include "Scripts/CoinWallet.h"
#include "support/game_services.h"
#include "engine/ui/text.h"
#include "support/test_runtime.h"

namespace {

class CoinWallet : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "MenuCoins", "components": [ { "class": "Text", "text": "-" } ] },
          { "name": "ShopCoins", "components": [ { "class": "Text", "text": "-" } ] } ] })");
        load("Main");
        menuLabel = find("Main/MenuCoins").get<engine::Text>();
        shopLabel = find("Main/ShopCoins").get<engine::Text>();
    }
    // What a manager's UpdateCoins does with the wallet.
    void UpdateCoins() { wallet::Refresh(cached, {menuLabel, shopLabel}); }
    int stored() { return services->prefs.getInt("TotalCoins"); }

    engine::Ref<engine::Text> menuLabel, shopLabel;
    int cached = -1;
};

TEST_F(CoinWallet, AddAndDeductMoveTheStoredBalanceAndRefreshTheDisplay) {
    struct Case {
        int before;
        bool add;
        int amount;
        int after;
    };
    for (Case c : {Case{0, true, 200, 200}, Case{150, false, 150, 0}, Case{100, false, 150, -50},
                   Case{10, true, -30, -20}, Case{INT_MAX, true, 1, INT_MAX}, Case{0, false, INT_MIN, INT_MAX}}) {
        services->prefs.setInt("TotalCoins", c.before);
        if (c.add) wallet::Add(c.amount, [this] { UpdateCoins(); });
        else wallet::Deduct(c.amount, [this] { UpdateCoins(); });
        SCOPED_TRACE(std::to_string(c.before) + (c.add ? " + " : " - ") + std::to_string(c.amount));
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(cached, c.after);
        EXPECT_EQ(menuLabel->text, std::to_string(c.after));
        EXPECT_EQ(shopLabel->text, std::to_string(c.after));
    }
}

TEST_F(CoinWallet, EveryWriteStartsFromTheStoreNotFromTheCopy) {
    services->prefs.setInt("TotalCoins", 500);
    UpdateCoins();
    // Another screen pays out (the revive offer, a daily reward) behind this copy.
    services->prefs.setInt("TotalCoins", 300);
    wallet::Add(100, [this] { UpdateCoins(); });
    EXPECT_EQ(stored(), 400);
    EXPECT_EQ(cached, 400);
    EXPECT_EQ(wallet::Balance(), 400);
}

TEST_F(CoinWallet, AMissingLabelIsAnErrorButTheCopyIsCurrent) {
    services->prefs.setInt("TotalCoins", 70);
    rt->destroy(find("Main/MenuCoins"));
    EXPECT_THROW(UpdateCoins(), engine::MissingReference);
    EXPECT_EQ(cached, 70);
}

}  // namespace
