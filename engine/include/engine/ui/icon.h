// The icons an image can draw instead of its rectangle: vector shapes built
// from triangles by the renderer, so they stay sharp at any size and need no
// image files. Scene files write them by name ("coin", "lock", ...).
#pragma once

#include <array>
#include <string_view>

#include "engine/class_info.h"

namespace engine {

enum class Icon {
    None,
    Coin,
    Lock,
    Unlocked,
    Star,
    Check,
    Cross,
    Play,
    Pause,
    Gear,
    Home,
    Replay,
    Next,
    Back,
    Cart,
    Bag,
    Gift,
    Video,
    Sound,
    Mute,
    Calendar,
    Hand,
    Heart,
    Magnifier,
    Plus,
    Clock,
    NoAds,
    Eye,
    Trophy,
    Info,
    Exit,
    Menu,
    Flag,
    Lightning,
    Baby,
    StarOutline,
};

// In the order of the enum: the name scene files write for each.
inline constexpr std::array<std::string_view, 36> kIconNames = {
    "none",  "coin", "lock",     "unlocked", "star",  "check",     "cross", "play",  "pause",
    "gear",  "home", "replay",   "next",     "back",  "cart",      "bag",   "gift",  "video",
    "sound", "mute", "calendar", "hand",     "heart", "magnifier", "plus",  "clock", "noAds",
    "eye",   "trophy", "info",   "exit",     "menu",  "flag",      "lightning", "baby",
    "starOutline",
};

template <>
struct FieldCodec<Icon> {
    static void read(const FieldSource& v, Icon& out, LoadContext& ctx);
};

}  // namespace engine
