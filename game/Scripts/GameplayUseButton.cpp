/*
 * Keeps one replaceable lookup and calls it at each request, so no button pointer is held here.
 */
#include "Scripts/GameplayUseButton.h"

namespace gameplay {

namespace {
// Built on first use, so installing a lookup does not depend on static initialization order.
UseButtonLookup& lookup() {
    static UseButtonLookup installed;
    return installed;
}
}  // namespace

void SetUseButtonLookup(UseButtonLookup l) { lookup() = std::move(l); }

engine::Object* UseButton() {
    const UseButtonLookup& l = lookup();
    return l ? l() : nullptr;
}

}  // namespace gameplay
