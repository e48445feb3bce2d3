/*
 * Keeps a store's document as one browser localStorage item, under a key derived from the file
 * path. Reads sort what the browser answers into the kinds the store acts on, and an unreadable
 * text can go back through keepAside(), which copies it under a stamped key. Writes finish before
 * write() returns, so an outcome is always given at once.
 */
#include "prefs/web_local_storage.h"

#include <memory>
#include <utility>

#include "platform/web_storage.h"

namespace engine::prefs {

std::unique_ptr<StoreStorage> makePlatformStorage(const std::filesystem::path& file) {
    return std::make_unique<WebLocalStorage>(file);
}

// key_ is built from file_, since the parameter is already moved from; file_ must therefore stay
// declared before key_.
WebLocalStorage::WebLocalStorage(std::filesystem::path file)
    : file_(std::move(file)), key_(platform::web::storageKey(file_)) {}

// Only the item itself: no last good copy is kept here.
std::string WebLocalStorage::name(Document) const { return "localStorage item " + key_; }

std::string WebLocalStorage::shortName(Document) const { return key_; }

DocumentRead WebLocalStorage::read(Document doc) {
    DocumentRead out;
    if (doc != Document::Current) return out;  // Missing
    switch (platform::web::readItem(key_, out.text, out.why)) {
        case platform::web::ItemRead::Missing: out.kind = DocumentRead::Kind::Missing; return out;
        case platform::web::ItemRead::Refused:
            out.kind = DocumentRead::Kind::Refused;
            out.why = "the browser refuses its storage: " + out.why;
            return out;
        case platform::web::ItemRead::Found: break;
    }
    // Exactly 16 MiB still passes. Beyond it the text stays in `out`, so keepAside() can copy it.
    if (out.text.size() > kMaxDocumentBytes) {
        out.kind = DocumentRead::Kind::Unreadable;
        out.why = "the item is far too large for a preference store";
        return out;
    }
    out.kind = DocumentRead::Kind::Found;
    return out;
}

KeptAside WebLocalStorage::keepAside(Document, const std::string& text) {
    KeptAside out;
    // An empty item holds nothing to look at; the next save replaces it.
    if (text.empty()) return out;
    const std::string aside = key_ + ".corrupt-" + asideStamp();
    if (platform::web::writeItem(aside, &text, out.why)) {
        out.kind = KeptAside::Kind::Copied;
        out.name = aside;
    } else {
        out.kind = KeptAside::Kind::NotCopied;
    }
    // Runs even after a failed copy. The separate string keeps the removal from overwriting the
    // copy's reason in out.why.
    std::string removeWhy;
    platform::web::writeItem(key_, nullptr, removeWhy);
    return out;
}

std::optional<WriteOutcome> WebLocalStorage::write(std::uint64_t save, std::string text) {
    std::string refused;
    if (platform::web::writeItem(key_, &text, refused)) return WriteOutcome{save, true, {}, true};
    return WriteOutcome{save, false, "the browser's storage refused it: " + refused, true};
}

}  // namespace engine::prefs
