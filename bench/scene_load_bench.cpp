// Loading a full gameplay-sized scene: a house of 30 rooms, about 3000 objects,
// most of them placed prefabs with overrides, walls and furniture for navigation
// and drawing, wandering babies, and references between objects inside prefabs,
// across rooms and from UI buttons. Timed three ways: building the scene from
// text already in memory (prefab files read once and kept), building it from the
// files on disk as a scene switch does, and the whole switch in the runtime
// (old scene torn down, new one created, started and its floor baked).
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/class_info.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "scene/scene_library.h"

namespace {

using namespace engine;

// A hiding spot: the kind of game behaviour that points at other objects.
class HideSpot : public Behaviour {
    ENGINE_COMPONENT(HideSpot)
public:
    HideSpot() = default;
    // A saved path in the scene text fills each of these: a name inside the same prefab for door
    // and owner, a path from the scene's root for next.
    Ref<Object> door, owner, next;
    int index = 0;
};
// The names given here are the keys the text below uses, both in a component's body and in
// overrides such as "HideSpot.next". Renaming one means changing the prefab strings and houseText
// with it.
ENGINE_REGISTER(HideSpot, Behaviour) {
    c.field("door", &HideSpot::door);
    c.field("owner", &HideSpot::owner);
    c.field("next", &HideSpot::next);
    c.field("index", &HideSpot::index);
}

// Rooms stand six to a row on a 10 by 10 grid, so 30 of them cover the 60 by 50 floor written in
// houseText. The floor's size and the Room29 looked up in BM_SwitchToHouse are literals and have
// to follow a change here.
constexpr int kRooms = 30;
// With these counts a room holds 6 + 10*4 + 10*3 + 5*2 + 3*3 + 1 = 96 objects, and the scene 30*96
// + 5 + 2 + 60 = 2947.
constexpr int kWardrobes = 10, kChairs = 10, kLamps = 5, kBabies = 3;

// Makes four objects: the root, Door, Inside and Spot. houseText adds that number by hand, as it
// does for the other prefabs, so a child added here must be added there. The "Door" path matches a
// child of the wardrobe's root, not one below Spot.
const char* kWardrobe = R"({ "name": "Wardrobe",
  "components": [ { "class": "MeshShape", "size": [1.2, 2, 0.6], "isStatic": true },
                  { "class": "NavBlocker", "size": [1.2, 2, 0.6] } ],
  "children": [
    { "name": "Door", "position": [0, 0, 0.31], "components": [ { "class": "MeshShape", "size": [1.1, 1.9, 0.04] } ] },
    { "name": "Inside", "children": [
      { "name": "Spot", "components": [ { "class": "HideSpot", "door": "Door", "owner": "." } ] } ] } ] })";

const char* kChair = R"({ "name": "Chair",
  "components": [ { "class": "NavBlocker", "size": [0.5, 1, 0.5] } ],
  "children": [
    { "name": "Seat", "position": [0, 0.45, 0], "components": [ { "class": "MeshShape", "size": [0.5, 0.08, 0.5], "isStatic": true } ] },
    { "name": "Back", "position": [0, 0.8, -0.22], "components": [ { "class": "MeshShape", "size": [0.5, 0.7, 0.06], "isStatic": true } ] } ] })";

const char* kLamp = R"({ "name": "Lamp",
  "components": [ { "class": "MeshShape", "shape": "cylinder", "size": [0.2, 1.6, 0.2], "isStatic": true } ],
  "children": [ { "name": "Shade", "position": [0, 1.6, 0],
    "components": [ { "class": "MeshShape", "shape": "cone", "size": [0.5, 0.4, 0.5], "color": [1, 0.9, 0.6, 1] } ] } ] })";

// Here HideSpot sits on the prefab's root, so houseText overrides it without an object path before
// the component's name.
const char* kBaby = R"({ "name": "Baby",
  "components": [ { "class": "NavAgent", "speed": 1.5 }, { "class": "HideSpot", "door": "Body/Mesh", "owner": "." } ],
  "children": [ { "name": "Body", "children": [
    { "name": "Mesh", "components": [ { "class": "MeshShape", "shape": "capsule", "size": [0.4, 0.8, 0.4] } ] } ] } ] })";

std::string vec(float x, float y, float z) {
    std::ostringstream s;
    s << "[" << x << ", " << y << ", " << z << "]";
    return s.str();
}

// The scene text, and the number of objects it makes.
std::string houseText(int& objects) {
    // The fixed seed repeats the same scene on each run of a build, which keeps timings
    // comparable. An extra draw shifts every value after it.
    std::mt19937 rng(7);
    // Steps through the range in ten-thousandths and stays below hi: for 1 to 9, a remainder of
    // 2500 gives 1 + 8 * 0.25 = 3.
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() % 10000) / 10000.0f; };
    std::ostringstream s;
    objects = 0;
    s << "{ \"scene\": \"House\", \"objects\": [\n";
    s << R"({ "name": "Floor", "components": [ { "class": "NavArea", "center": [30, 0, 25], "size": [60, 0, 50] } ] },)";
    s << R"({ "name": "Sun", "rotation": [50, 30, 0], "components": [ { "class": "LightEmitter" } ] },)";
    s << R"({ "name": "Sky", "components": [ { "class": "LightEmitter", "kind": "ambient", "intensity": 0.3 } ] },)";
    s << R"({ "name": "Eye", "position": [30, 20, -5], "rotation": [45, 0, 0], "components": [ { "class": "CameraView" } ] },)";
    objects += 4;
    s << "{ \"name\": \"House\", \"children\": [\n";
    ++objects;
    for (int r = 0; r < kRooms; ++r) {
        // The integer division picks the row: room 8 gives column 2 and row 1, so it stands at
        // (20, 10).
        const float ox = static_cast<float>(r % 6) * 10, oz = static_cast<float>(r / 6) * 10;
        const std::string room = "Room" + std::to_string(r);
        // The rooms refer to each other in a ring, the last wrapping round to Room0. All but that
        // last reference point at objects written further down, which do not exist yet when the
        // text is read from the top.
        const std::string nextRoom = "/House/Room" + std::to_string((r + 1) % kRooms);
        s << (r ? ",\n" : "") << "{ \"name\": \"" << room << "\", \"position\": " << vec(ox, 0, oz)
          << ", \"children\": [\n";
        // Ground is always the first child, so everything after it in the room can begin with a
        // comma.
        s << R"({ "name": "Ground", "components": [ { "class": "MeshShape", "shape": "plane", "size": [10, 1, 10], "isStatic": true } ] })";
        // Each row is x, z, width along x, depth along z. A centre at 0.05 with thickness 0.1 puts
        // the outer face on the room's edge.
        const float walls[4][4] = {{5, 0.05f, 10, 0.1f}, {5, 9.95f, 10, 0.1f}, {0.05f, 5, 0.1f, 10}, {9.95f, 5, 0.1f, 10}};
        for (int w = 0; w < 4; ++w)
            s << ",{ \"name\": \"Wall" << w << "\", \"position\": " << vec(walls[w][0], 1.25f, walls[w][1])
              << ", \"components\": [ { \"class\": \"MeshShape\", \"size\": " << vec(walls[w][2], 2.5f, walls[w][3])
              << ", \"isStatic\": true }, { \"class\": \"NavBlocker\", \"size\": " << vec(walls[w][2], 2.5f, walls[w][3])
              << " } ] }";
        // The room itself, its ground and its four walls.
        objects += 1 + 1 + 4;
        for (int i = 0; i < kWardrobes; ++i) {
            // An override key is the object's path in the prefab, a colon, then component and
            // field. The index is unique across the house: wardrobe 3 of room 2 gets 23. The next
            // spot lies inside another prefab instance, the wardrobe of the same number one room
            // on.
            s << ",{ \"prefab\": \"Wardrobe\", \"name\": \"Wardrobe" << i << "\", \"position\": "
              << vec(uniform(1, 9), 1, uniform(1, 9)) << ", \"rotation\": " << vec(0, uniform(0, 360), 0)
              << ", \"set\": { \"Door:MeshShape.color\": [" << uniform(0, 1) << ", 0.5, 0.3, 1]"
              << ", \"Inside/Spot:HideSpot.index\": " << r * kWardrobes + i
              << ", \"Inside/Spot:HideSpot.next\": \"" << nextRoom << "/Wardrobe" << i << "/Inside/Spot\" } }";
            objects += 4;
        }
        for (int i = 0; i < kChairs; ++i) {
            s << ",{ \"prefab\": \"Chair\", \"name\": \"Chair" << i << "\", \"position\": "
              << vec(uniform(1, 9), 0, uniform(1, 9)) << ", \"rotation\": " << vec(0, uniform(0, 360), 0)
              << ", \"set\": { \"Seat:MeshShape.color\": [0.6, " << uniform(0, 1) << ", 0.2, 1] } }";
            objects += 3;
        }
        for (int i = 0; i < kLamps; ++i) {
            // Lamps carry no "set", so they are placed prefabs without overrides.
            s << ",{ \"prefab\": \"Lamp\", \"name\": \"Lamp" << i << "\", \"position\": "
              << vec(uniform(1, 9), 0, uniform(1, 9)) << " }";
            objects += 2;
        }
        for (int i = 0; i < kBabies; ++i) {
            s << ",{ \"prefab\": \"Baby\", \"name\": \"Baby" << i << "\", \"position\": "
              << vec(uniform(1, 9), 0, uniform(1, 9)) << ", \"set\": { \"HideSpot.next\": \"" << nextRoom
              << "/Baby" << i << "\" } }";
            objects += 3;
        }
        // The click target is a child inside a lamp prefab of the next room, reached by its path
        // from the root.
        s << ",{ \"name\": \"Switch\", \"components\": [ { \"class\": \"Button\", \"onClick\": [ "
          << "{ \"on\": \"" << nextRoom << "/Lamp0/Shade\", \"call\": \"Object.SetActive\", \"arg\": false } ] } ] }";
        ++objects;
        s << "] }";
    }
    s << "] },\n";
    // The UI: a panel of buttons, each turning a room's babies off.
    s << "{ \"name\": \"Canvas\", \"children\": [ { \"name\": \"Panel\", \"children\": [\n";
    objects += 2;
    // Two buttons for each room: 7 and 37 both name room 7. Each holds two calls, one on that
    // room's Baby0 and one on the panel the button itself sits in.
    for (int b = 0; b < 2 * kRooms; ++b) {
        s << (b ? ",\n" : "") << "{ \"name\": \"Button" << b << "\", \"components\": [ "
          << "{ \"class\": \"Text\", \"text\": \"Room " << b % kRooms << "\" }, "
          << "{ \"class\": \"Button\", \"onClick\": [ { \"on\": \"/House/Room" << b % kRooms
          << "/Baby0\", \"call\": \"Object.SetActive\", \"arg\": false }, { \"on\": \"/Canvas/Panel\", "
          << "\"call\": \"Object.SetActive\", \"arg\": false } ] } ] }";
        ++objects;
    }
    s << "] } ] }\n] }\n";
    return s.str();
}

struct Folder {
    Folder() {
        std::random_device rd;
        // The random suffix keeps benchmark processes running at once out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("scene-load-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir / "prefabs");
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a runtime reads it.
        std::ofstream(dir / "prefabs/Wardrobe.prefab") << kWardrobe;
        std::ofstream(dir / "prefabs/Chair.prefab") << kChair;
        std::ofstream(dir / "prefabs/Lamp.prefab") << kLamp;
        std::ofstream(dir / "prefabs/Baby.prefab") << kBaby;
        // Member initializers run before the constructor's body, so the 0 given to objects below
        // does not overwrite this count.
        text = houseText(objects);
        std::ofstream(dir / "House.scene") << text;
        std::ofstream(dir / "Empty.scene") << R"({ "scene": "Empty", "objects": [] })";
    }
    ~Folder() {
        // With an error code, a file that cannot be deleted does not throw, which in a destructor
        // would end the program. The folder is then left behind.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::string text;
    int objects = 0;
};

// Counts the object and its whole subtree; one without children gives 1.
int countObjects(const Object& o) {
    int n = 1;
    for (std::size_t i = 0; i < o.childCount(); ++i) n += countObjects(*o.child(i));
    return n;
}

// The loader needs a runtime for the behaviours it makes.
struct Loader {
    Loader() {
        RuntimeConfig config;
        config.sceneDir = folder.dir;
        // Booting on the empty scene leaves the house to be loaded inside the timed loop.
        config.firstScene = "Empty";
        rt = std::make_unique<Runtime>(config);
    }
    // Declared before rt so that the files exist when the runtime is made, and are deleted only
    // after it is destroyed.
    Folder folder;
    std::unique_ptr<Runtime> rt;
};

void BM_BuildSceneText(benchmark::State& state) {
    Loader l;
    SceneLibrary& lib = engine::sceneLibrary(*l.rt);
    int built = 0;
    for (auto _ : state) {
        auto scene = lib.buildSceneText(l.folder.text, "House.scene");
        // Counting and teardown stay off the clock. The explicit reset matters: left to the end of
        // the loop body, the scene would be destroyed after timing resumes.
        state.PauseTiming();
        built = 0;
        for (std::size_t i = 0; i < scene->rootCount(); ++i) built += countObjects(*scene->root(i));
        scene.reset();
        state.ResumeTiming();
    }
    // Compares the last build with houseText's own tally, so a prefab that lost a child, or a
    // tally not kept up to date, fails the run instead of reporting a time.
    if (built != l.folder.objects) state.SkipWithError("the scene did not build every object");
    state.counters["objects"] = built;
    state.counters["text_kb"] = static_cast<double>(l.folder.text.size()) / 1024.0;
}
BENCHMARK(BM_BuildSceneText)->Unit(benchmark::kMillisecond);

void BM_BuildSceneFromDisk(benchmark::State& state) {
    Loader l;
    SceneLibrary& lib = engine::sceneLibrary(*l.rt);
    for (auto _ : state) {
        // The file holds the same text that BM_BuildSceneText counts, so the objects are not
        // counted again here.
        auto scene = lib.buildScene("House");
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildSceneFromDisk)->Unit(benchmark::kMillisecond);

// The frame that switches to the house: the previous copy torn down, the new one
// built, created, enabled and started, its floor baked and the babies' first step.
void BM_SwitchToHouse(benchmark::State& state) {
    Loader l;
    l.rt->boot();
    // Runs one frame on the empty scene before timing starts.
    l.rt->frame(1.0 / 60);
    for (auto _ : state) {
        // The first pass replaces the empty scene; each later one also pays for tearing down a
        // full house.
        l.rt->loadScene("House");
        l.rt->frame(1.0 / 60);
    }
    // Here the path starts with the scene's name, then the root object, which is also called
    // House. It asks for the last baby of the last room, so it depends on kRooms and kBabies.
    if (!l.rt->find("House/House/Room29/Baby2")) state.SkipWithError("the house did not load");
}
BENCHMARK(BM_SwitchToHouse)->Unit(benchmark::kMillisecond);

}  // namespace
