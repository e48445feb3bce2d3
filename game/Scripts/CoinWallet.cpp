/*
 * Changes the balance by a read, a saturating sum and a write, and only then runs the caller's
 * refresh, so a refresh that reads the balance gets the new one.
 */
#include "Scripts/CoinWallet.h"

#include <string>

#include "Scripts/SavedProgress.h"

namespace wallet {

int Balance() { return saved::read(saved::TotalCoins); }

void Add(int amount, const std::function<void()>& refresh) {
    saved::write(saved::TotalCoins, saved::addSaturated(Balance(), amount));
    if (refresh) refresh();
}

void Deduct(int amount, const std::function<void()>& refresh) {
    // Widened before the negation, because negating the lowest int would overflow.
    saved::write(saved::TotalCoins, saved::addSaturated(Balance(), -static_cast<long long>(amount)));
    if (refresh) refresh();
}

void Refresh(int& cached, std::initializer_list<engine::Ref<engine::Text>> labels) {
    cached = Balance();
    const std::string shown = std::to_string(cached);
    for (const auto& label : labels) label->text = shown;
}

}  // namespace wallet
