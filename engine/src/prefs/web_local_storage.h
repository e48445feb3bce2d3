// The browser's storage of a preference store: one localStorage item named
// after the store's file ("peekaboo-house/prefs.json"), holding the document
// the desktop file holds. setItem replaces the item whole, so a tab that dies
// mid-save leaves the old or the new store, and no last good copy is kept. A
// write happens at once: the page has no threads to spare, and setItem is
// quick. Browser build only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "prefs/store_storage.h"

namespace engine::prefs {

class WebLocalStorage final : public StoreStorage {
public:
    explicit WebLocalStorage(std::filesystem::path file);

    const std::filesystem::path& file() const override { return file_; }
    std::string name(Document doc) const override;
    std::string shortName(Document doc) const override;
    bool keepsLastGood() const override { return false; }

    bool open(std::string&) override { return true; }
    DocumentRead read(Document doc) override;
    // A copy under <item>.corrupt-<stamp> when the quota allows; the item is
    // removed either way, so the game starts with an empty store.
    KeptAside keepAside(Document doc, const std::string& text) override;
    void currentIsWhole() override {}

    std::optional<WriteOutcome> write(std::uint64_t save, std::string text) override;
    void flush() override {}
    std::vector<WriteOutcome> takeFinished() override { return {}; }
    bool hasNews() const override { return false; }

private:
    std::filesystem::path file_;
    std::string key_;
};

}  // namespace engine::prefs
