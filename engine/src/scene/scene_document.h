// One scene, fragment or template file as the library keeps it: its text, the
// tree parsed in place in that text, and what the file on disk looked like, so
// that a load reads again only what changed (scene_library.cpp). Descriptions
// read the tree (scene_description.cpp) and remember which parse they read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_io.h"
#include "scene/scene_json.h"
#include "scene/scene_library.h"

namespace engine {

struct SceneLibrary::Document {
    std::string label;  // the file name as error lines show it
    // The file's text, parsed in place: the tree's texts point into it. A tree
    // replayed from the cooked files points into their bytes instead, which
    // `cooked` keeps.
    std::string text;
    std::shared_ptr<const std::string> cooked;
    // The tree's memory, in chunks sized to the file: a tree takes up to about
    // twice its file's bytes, and RapidJSON's own first chunk of 64 KiB for
    // every file, most of them a prefab of a few hundred bytes, made a load's
    // trees take three times the memory they fill.
    rapidjson::MemoryPoolAllocator<> pool;
    rapidjson::Document root;

    explicit Document(std::size_t fileBytes) : pool(chunkFor(fileBytes)), root(&pool) {}
    static std::size_t chunkFor(std::size_t fileBytes) {
        constexpr std::size_t kLeast = 1024, kMost = std::size_t{4} << 20;
        return std::clamp(fileBytes * 2, kLeast, kMost);
    }
    // What the file on disk looked like when it was read, and the load that last
    // made sure it still does.
    files::Stamp stamp;
    std::uint64_t checkedIn = 0;
    // Which parse this is: descriptions that point into the tree remember it.
    std::uint64_t serial = 0;
};

}  // namespace engine
