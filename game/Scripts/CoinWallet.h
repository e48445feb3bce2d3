// The coin wallet: the balance is the preference "TotalCoins"; each screen
// manager keeps a display copy and its coin labels. Both managers move coins
// only through these three steps, so the menu and the gameplay scene can never
// disagree about the rule.
#pragma once

#include <functional>
#include <initializer_list>

#include "engine/handle.h"
#include "engine/ui/text.h"

namespace wallet {

// The stored balance.
int Balance();

// Reads the balance, stores it plus `amount`, then runs the manager's refresh
// (its UpdateCoins). No bound and no sign check: callers pass prizes and rewards.
void Add(int amount, const std::function<void()>& refresh);

// Reads the balance, stores it minus `amount`, then runs the refresh. It does not
// clamp at 0: every caller checks the balance before it deducts.
void Deduct(int amount, const std::function<void()>& refresh);

// Reads the balance into the manager's copy, then writes it in decimal to every
// label. The copy is set first, so a missing label (an error the runtime logs)
// never leaves the copy behind the store.
void Refresh(int& cached, std::initializer_list<engine::Ref<engine::Text>> labels);

}  // namespace wallet
