/*
 * Registers the component and exposes its number as a field.
 */
#include "Scripts/Tamsel_HidePlaceID.h"

ENGINE_REGISTER(Tamsel_HidePlaceID, engine::Behaviour) { c.field("id", &Tamsel_HidePlaceID::id); }
