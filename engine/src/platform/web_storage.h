// The page's localStorage, for what the desktop keeps in files of the data
// folder (the preference store, the device identifier). An item is named after
// the file it stands for ("peekaboo-house/prefs.json"). Browser build only.
#pragma once

#include <filesystem>
#include <string>

namespace engine::platform::web {

enum class ItemRead { Found, Missing, Refused };

// The item's name for a data-folder file.
std::string storageKey(const std::filesystem::path& file);
// The item's text, or why the browser refused its storage.
ItemRead readItem(const std::string& key, std::string& text, std::string& why);
// Replaces the item whole (removes it when text is null); false with the
// reason (a full quota, storage off) when the browser refuses.
bool writeItem(const std::string& key, const std::string* text, std::string& why);

}  // namespace engine::platform::web
