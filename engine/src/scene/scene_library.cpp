// The scene library: the documents of the scene folder, each parsed once and
// kept while the file on disk keeps its time and size, the descriptions of
// scenes kept between loads while none of their files changed, and the loads
// themselves, which describe (scene_description.h) and then build
// (scene_build.h). It is what the runtime, the app, the tools and the fuzz
// target call; the file format is described in scene_library.h.
#include "scene/scene_library.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_io.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "scene/scene_build.h"
#include "scene/scene_cache.h"
#include "scene/scene_description.h"
#include "scene/scene_document.h"
#include "scene/scene_json.h"

namespace engine {

using scene::Json;
using scene::kMaxFileBytes;
using scene::member;
using scene::NodeDesc;
using scene::parseScene;
using scene::plainName;
using scene::repeatedKey;
using scene::SceneBuild;
using scene::SceneDescriber;
using scene::stringOf;

SceneError::SceneError(std::string file_, std::string objectPath_, std::string field_, const std::string& message)
    : std::runtime_error([&] {
          std::string where;
          auto part = [&where](const std::string& text) { where += (where.empty() ? "" : ", ") + text; };
          if (!objectPath_.empty()) part("object " + objectPath_);
          if (!field_.empty()) part("field " + field_);
          std::string s = file_;
          if (!where.empty()) s += (s.empty() ? "" : ": ") + where;
          return s.empty() ? message : s + ": " + message;
      }()),
      file(std::move(file_)),
      objectPath(std::move(objectPath_)),
      field(std::move(field_)) {}

// A scene's description kept between loads: it points into the parsed files it
// came from, so it holds only while each of them is still the same parse.
struct SceneLibrary::DescribedScene {
    std::vector<NodeDesc> nodes;
    std::vector<std::pair<std::string, std::uint64_t>> files;  // relative path, parse serial
};

namespace {

// Every runtime reads its scenes from its folder's files.
const bool madeTheDefaultSource = [] {
    SceneSource::setMaker([](const std::filesystem::path& dir) -> std::unique_ptr<SceneSource> {
        return std::make_unique<SceneLibrary>(dir);
    });
    return true;
}();

}  // namespace

SceneLibrary& sceneLibrary(Runtime& runtime) {
    auto* library = dynamic_cast<SceneLibrary*>(runtime.scenes());
    if (!library) throw std::logic_error("this runtime's scenes do not come from scene files");
    return *library;
}

SceneLibrary::SceneLibrary(std::filesystem::path dir) : dir_(std::move(dir)), cookedFile_(scene::builtSceneCache()) {}

void SceneLibrary::useCookedScenes(std::filesystem::path file) {
    cookedFile_ = std::move(file);
    cookedOpened_ = false;
    cooked_.reset();
}

SceneLibrary::~SceneLibrary() = default;

const SceneLibrary::Document& SceneLibrary::adopt(const std::string& label, std::string_view text) {
    auto doc = std::make_unique<Document>(text.size());
    doc->label = label;
    doc->serial = ++parses_;
    // Files are held to the limit as they are read; a text handed over (the
    // fuzz target, tools) is held to it here.
    if (text.size() > kMaxFileBytes)
        throw SceneError(label, "", "", "the text is " + std::to_string(text.size()) + " bytes, more than the " +
                                            files::sizeText(kMaxFileBytes) + " allowed");
    doc->text.assign(text);
    parseScene(doc->root, doc->text, text, label);
    if (const Json* key = repeatedKey(doc->root))
        throw SceneError(label, "", stringOf(*key), "the key is written twice in one object");
    return *documents_.insert_or_assign(label, std::move(doc)).first->second;
}

const SceneLibrary::Document& SceneLibrary::document(const std::string& relativePath) {
    std::filesystem::path file = dir_ / relativePath;
    auto it = documents_.find(relativePath);
    // Each file is looked at once a load; a parsed file is kept while the file
    // on disk keeps its time and size, so a designer's edit is seen at the
    // next load and an unchanged scene costs no parsing.
    if (it != documents_.end() && it->second->checkedIn == generation_) return *it->second;
    files::Stamp stamp;
    const bool stamped = files::stampOf(file, stamp);
    if (it != documents_.end() && stamped && it->second->stamp == stamp) {
        it->second->checkedIn = generation_;
        return *it->second;
    }
    if (relativePath.rfind("prefabs/", 0) == 0) {
        // A changed template is checked again when a scene next names it.
        std::string name = relativePath.substr(8);
        if (name.size() > 7) checkedTemplates_.erase(name.substr(0, name.size() - 7));
    }
    // The file as cooked, while it is still the file that was cooked.
    if (stamped) {
        if (const Document* doc = fromCooked(relativePath, stamp)) return *doc;
    }
    // Only a regular file of sane size: a FIFO or a device in the folder would
    // otherwise hold the load up for good, a huge file take all the memory.
    std::string text, why;
    switch (files::readWhole(file, kMaxFileBytes, text, why)) {
        case files::ReadResult::Ok: break;
        case files::ReadResult::Missing:
            throw SceneError("", "", "", "cannot open " + relativePath + " in " + dir_.string());
        case files::ReadResult::Failed:
            throw SceneError("", "", "", "cannot open " + relativePath + " in " + dir_.string() + ": " + why);
    }
    const Document& doc = adopt(relativePath, text);
    ++counts_.parsed;
    auto& stored = *documents_.at(relativePath);
    stored.stamp = stamp;
    stored.checkedIn = generation_;
    return doc;
}

const SceneLibrary::Document* SceneLibrary::fromCooked(const std::string& relativePath, const files::Stamp& stamp) {
    if (!cookedOpened_) {
        // Looked for once, at the first file a load wants: a library that
        // loads nothing never reads it.
        cookedOpened_ = true;
        if (cookedFile_.empty()) return nullptr;
        auto cooked = std::make_unique<scene::CookedScenes>();
        bool missing = false;
        std::string why;
        if (cooked->open(cookedFile_, missing, why)) cooked_ = std::move(cooked);
        else if (!missing)
            log::warning("scene cache " + cookedFile_.string() + " is not used: " + why + "; the scene files are read");
    }
    if (!cooked_) return nullptr;
    const scene::CookedScenes::Entry* entry = cooked_->find(relativePath, stamp);
    if (!entry) return nullptr;
    auto doc = std::make_unique<Document>(static_cast<std::size_t>(entry->length));
    std::string why;
    if (!cooked_->replay(*entry, doc->root, doc->cooked, why)) {
        log::warning("scene cache " + cookedFile_.string() + " is not used: " + why + "; the scene files are read");
        cooked_.reset();
        return nullptr;
    }
    doc->label = relativePath;
    doc->serial = ++parses_;
    doc->stamp = stamp;
    doc->checkedIn = generation_;
    ++counts_.cooked;
    return documents_.insert_or_assign(relativePath, std::move(doc)).first->second.get();
}

bool SceneLibrary::sceneExists(const std::string& name) const {
    return plainName(name) && std::filesystem::exists(dir_ / (name + ".scene"));
}

namespace {

std::unique_ptr<Scene> buildNodes(SceneBuild& build, const std::vector<NodeDesc>& nodes, const std::string& name) {
    auto scene = std::make_unique<Scene>(name);
    std::vector<Object*> roots;
    for (const auto& node : nodes) {
        roots.push_back(&ObjectFactory::addRoot(*scene, build.build(node, nullptr)));
    }
    build.resolveAll(roots, false);
    build.applyDisabled();
    return scene;
}

std::unique_ptr<Scene> buildFrom(SceneDescriber& describer, SceneBuild& build, const SceneLibrary::Document& doc,
                                 const std::string& name) {
    std::vector<NodeDesc> nodes;
    describer.collectFile(doc, true, nodes);
    return buildNodes(build, nodes, name);
}

}  // namespace

const std::string* SceneLibrary::intern(const std::string& name) {
    // Asked for once an object, mostly for the file of the object before.
    if (lastInterned_ && *lastInterned_ == name) return lastInterned_;
    lastInterned_ = &*fileNames_.insert(name).first;
    return lastInterned_;
}

bool SceneLibrary::stillHolds(const DescribedScene& described) {
    for (const auto& [file, serial] : described.files) {
        try {
            if (document(file).serial != serial) return false;
        } catch (const SceneError&) {
            return false;  // described afresh, which reports the error in full
        }
    }
    return true;
}

std::unique_ptr<Scene> SceneLibrary::buildScene(const std::string& name) {
    if (!plainName(name)) throw SceneError("", "", "", "\"" + name + "\" is not a scene name");
    ++generation_;  // every file of this load is looked at again
    // A scene loaded again (the next level, a restart) is built from the
    // description of its last load while none of its files changed.
    auto kept = described_.find(name);
    if (kept != described_.end() && stillHolds(*kept->second)) {
        SceneBuild build(*this);
        return buildNodes(build, kept->second->nodes, name);
    }
    if (kept != described_.end()) described_.erase(kept);
    const Document& doc = document(name + ".scene");
    SceneDescriber describer(*this);
    SceneBuild build(*this);
    describer.noteFile(doc);
    auto described = std::make_unique<DescribedScene>();
    describer.collectFile(doc, true, described->nodes);
    described->files = describer.takeUsedFiles();
    auto scene = buildNodes(build, described->nodes, name);
    described_[name] = std::move(described);
    return scene;
}

std::unique_ptr<Scene> SceneLibrary::buildSceneText(std::string_view text, const std::string& label) {
    documents_.erase(label);
    const Document& doc = adopt(label, text);
    SceneDescriber describer(*this);
    SceneBuild build(*this);
    const Json* named = doc.root.IsObject() ? member(doc.root, "scene") : nullptr;
    std::string name = named && named->IsString() ? stringOf(*named) : label;
    return buildFrom(describer, build, doc, name);
}

std::unique_ptr<Object> SceneLibrary::buildTemplate(const std::string& name) {
    if (!plainName(name)) throw SceneError("", "", "", "\"" + name + "\" is not a template name");
    // A template made again (a spawn, the same prefab checked by another
    // scene) is built from its last description while none of its files changed.
    auto kept = describedTemplates_.find(name);
    if (kept != describedTemplates_.end() && !stillHolds(*kept->second)) {
        describedTemplates_.erase(kept);
        kept = describedTemplates_.end();
    }
    if (kept == describedTemplates_.end()) {
        const Document& doc = document("prefabs/" + name + ".prefab");
        SceneDescriber describer(*this);
        rapidjson::Document placed;
        placed.SetObject();
        placed.AddMember("prefab",
                         rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), placed.GetAllocator()),
                         placed.GetAllocator());
        describer.noteFile(doc);
        auto described = std::make_unique<DescribedScene>();
        described->nodes.push_back(describer.describe(placed, doc.label, ""));
        described->files = describer.takeUsedFiles();
        kept = describedTemplates_.emplace(name, std::move(described)).first;
    }
    SceneBuild build(*this);
    auto root = build.build(kept->second->nodes.front(), nullptr);
    build.resolveAll({root.get()}, true);
    build.applyDisabled();
    return root;
}

void SceneLibrary::checkTemplate(const std::string& name) {
    // Once per library, and marked first, so that a template naming itself ends.
    if (!checkedTemplates_.insert(name).second) return;
    try {
        buildTemplate(name);
    } catch (...) {
        checkedTemplates_.erase(name);
        throw;
    }
}

}  // namespace engine
