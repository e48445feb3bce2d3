// The desktop's storage of a preference store: the file in the data folder.
// Every write goes to a temporary file of its own (prefs.json.tmp-<pid>-<n>,
// created exclusively and never through a symlink), is synced and renamed over
// the file, and the store it replaces stays as prefs.json.bak, the last good
// copy. A document that does not read is renamed to
// prefs.json.corrupt-<stamp>[-n]. The file work runs on a writer thread the
// storage starts at its first write, so the game never waits for the disk; at
// most one write waits behind the running one, a newer one replacing it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "prefs/store_storage.h"

namespace engine::prefs {

class FileStorage final : public StoreStorage {
public:
    explicit FileStorage(std::filesystem::path file);
    // Ends the writer thread once it has finished what it holds.
    ~FileStorage() override;

    const std::filesystem::path& file() const override { return file_; }
    std::string name(Document doc) const override;
    std::string shortName(Document doc) const override;
    bool keepsLastGood() const override { return true; }

    bool open(std::string& why) override;
    DocumentRead read(Document doc) override;
    KeptAside keepAside(Document doc, const std::string& text) override;
    void currentIsWhole() override { currentWhole_ = true; }

    std::optional<WriteOutcome> write(std::uint64_t save, std::string text) override;
    void flush() override;
    std::vector<WriteOutcome> takeFinished() override;
    bool hasNews() const override;

private:
    struct Writer;

    std::filesystem::path pathOf(Document doc) const;

    std::filesystem::path file_;
    std::filesystem::path backup_;
    // The file on disk was read whole: it may become the last good copy when
    // the first write replaces it. The writer keeps track from then on.
    bool currentWhole_ = false;
    // Made at the first write; the file work and its results.
    std::unique_ptr<Writer> writer_;
    bool toldNoThread_ = false;
};

}  // namespace engine::prefs
