// One scene, fragment or template file as the library keeps it: its text, the
// tree parsed in place in that text, and what the file on disk looked like, so
// that a load reads again only what changed (scene_library.cpp). Descriptions
// read the tree (scene_description.cpp) and remember which parse they read.
#pragma once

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
    rapidjson::Document root;
    // What the file on disk looked like when it was read, and the load that last
    // made sure it still does.
    files::Stamp stamp;
    std::uint64_t checkedIn = 0;
    // Which parse this is: descriptions that point into the tree remember it.
    std::uint64_t serial = 0;
};

}  // namespace engine
