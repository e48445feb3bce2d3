// The level check on the real scenes, which pass, and on copies of them with
// one fault each: a hiding place walled in, a baby's move point walled off, a
// Search button that searches nothing. Each problem names its level, the
// object it is found at and why; no untouched level reports anything.
#include "level_validator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A scenes folder of the test's own, copied from the game's.
class ScenesCopy {
public:
    explicit ScenesCopy(const std::string& name)
        : dir_(fs::path(::testing::TempDir()) /
               ("level-validator-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(dir_);
        fs::copy(PEEKABOO_GAME_SCENES, dir_, fs::copy_options::recursive);
    }
    ~ScenesCopy() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    std::string read(const std::string& file) const {
        std::ifstream in(dir_ / file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& file, const std::string& text) const { std::ofstream(dir_ / file) << text; }
    // The file as JSON (its comments dropped), changed by `edit` and written back.
    void editJson(const std::string& file, const std::function<void(json&)>& edit) const {
        json doc = json::parse(read(file), nullptr, true, true);
        edit(doc);
        write(file, doc.dump(1));
    }

private:
    fs::path dir_;
};

json& named(json& list, const std::string& name) {
    for (json& o : list)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}

// The level's configuration among the level object's components.
json& levelConfig(json& doc) {
    for (json& c : doc["objects"][0]["components"])
        if (c.value("class", "") == "Tamsel_LevelConfig") return c;
    throw std::runtime_error("no Tamsel_LevelConfig on the level object");
}

// Four walls of blockers boxing in (x, z), each `half` from it, as objects.
json walledIn(float x, float z, float half) {
    json walls = json::array();
    const float thick = 0.2f, length = 2 * half + thick;
    const float sides[4][4] = {{half, 0, thick, length}, {-half, 0, thick, length},
                               {0, half, length, thick}, {0, -half, length, thick}};
    for (int i = 0; i < 4; ++i)
        walls.push_back({{"name", "Wall" + std::to_string(i)},
                         {"position", {x + sides[i][0], 1, z + sides[i][1]}},
                         {"components", {{{"class", "NavBlocker"}, {"size", {sides[i][2], 2, sides[i][3]}}}}}});
    return walls;
}

std::vector<std::string> lines(const peekaboo::LevelReport& report) {
    std::vector<std::string> out;
    for (const auto& p : report.problems) out.push_back(peekaboo::describe(p));
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(LevelValidator, TheGamesLevelsAllPass) {
    const peekaboo::LevelReport report = peekaboo::validateLevels(PEEKABOO_GAME_SCENES);
    EXPECT_EQ(report.failure, "");
    EXPECT_TRUE(report.problems.empty()) << joined(lines(report));
    EXPECT_EQ(report.levels, 10);
    EXPECT_GE(report.places, 60);
    EXPECT_EQ(report.babies, 25);
}

struct Fault {
    const char* name;
    std::function<void(const ScenesCopy&)> make;
    std::vector<std::string> expected;  // the start of a line each
    std::set<int> levels;               // the only levels with problems
};

TEST(LevelValidator, EachFaultIsNamedByLevelObjectAndReason) {
    const std::vector<Fault> faults = {
        {"place walled in",
         [](const ScenesCopy& s) {
             // Level 1's first place, where its baby 0 hides, boxed in by blockers.
             s.editJson("GamePlay/level1.scene", [](json& doc) {
                 json& place = named(named(doc["objects"][0]["children"], "Places")["children"], "Place1");
                 for (json& wall : walledIn(0, 0, 1.1f)) place["children"].push_back(wall);
             });
         },
         {"LEVEL 1: GamePlay/Level1/Places/Place1: cannot be reached from the start GamePlay/Level1PlayerSpawn: the "
          "nearest floor the parent can walk to is ",
          "LEVEL 1: GamePlay/Level1: cannot be won: baby 0's hiding place GamePlay/Level1/Places/Place1 is out of the "
          "parent's reach"},
         {1}},
        {"move point walled off",
         [](const ScenesCopy& s) {
             // Level 2's move point 1, which both babies walk through, moved into a
             // box of walls that stands in the house while the babies walk (in a
             // corner of the kitchen no other level uses).
             s.editJson("GamePlay/level2.scene", [](json& doc) {
                 json& point = named(named(doc["objects"][0]["children"], "MovePoints")["children"], "MovePoint1");
                 point["position"] = {9, 0, -3};
                 for (json& wall : walledIn(9, -3, 0.9f)) doc["objects"].push_back(wall);
             });
         },
         {"LEVEL 2: GamePlay/Level2/MovePoints/MovePoint1: baby 0 cannot walk here from "
          "GamePlay/Level2/MovePoints/MovePoint0: no way across the floor between them",
          "LEVEL 2: GamePlay/Level2/MovePoints/MovePoint1: baby 1 cannot walk here from "
          "GamePlay/Level2/MovePoints/MovePoint2: no way across the floor between them"},
         {2}},
        {"route ends elsewhere",
         [](const ScenesCopy& s) {
             // Level 0's baby walks its move points in another order and vanishes
             // across the house from its place.
             s.editJson("GamePlay/level0.scene", [](json& doc) {
                 levelConfig(doc)["babyAiData"][0]["destPoint"] = {0, 2, 1};
             });
         },
         {"LEVEL 0: GamePlay/Level0/MovePoints/MovePoint1: baby 0's route ends here, "},
         {0}},
        {"hides in no place",
         [](const ScenesCopy& s) {
             s.editJson("GamePlay/level3.scene", [](json& doc) {
                 levelConfig(doc)["babyAiData"][0]["hideIndex"] = 12;
             });
         },
         {"LEVEL 3: GamePlay/Level3: baby 0 hides in place 12, and no hiding place of the level has that number",
          "LEVEL 3: GamePlay/Level3: cannot be won: baby 0's hiding place is missing"},
         {3}},
        {"search button searches nothing",
         [](const ScenesCopy& s) {
             // The bot finds babies only through the Search button's own press.
             std::string panels = s.read("GamePlay/panels.scene");
             const std::string click = R"("onClick": [{"on": "/Player", "call": "Tamsel_PlayerMovement.Search"}], )";
             const auto at = panels.find(click);
             ASSERT_NE(at, std::string::npos);
             s.write("GamePlay/panels.scene", panels.erase(at, click.size()));
         },
         {"LEVEL 0: GamePlay/Level0/Places/Place1: a search here found no baby",
          "LEVEL 9: GamePlay/Level9/Places/"},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const Fault& f = faults[i];
        SCOPED_TRACE(f.name);
        ScenesCopy scenes(std::to_string(i));
        f.make(scenes);
        const peekaboo::LevelReport report = peekaboo::validateLevels(scenes.dir());
        EXPECT_EQ(report.failure, "");
        EXPECT_EQ(report.levels, 10);
        const std::vector<std::string> said = lines(report);
        for (const std::string& want : f.expected) {
            bool found = false;
            for (const std::string& line : said) found = found || line.rfind(want, 0) == 0;
            EXPECT_TRUE(found) << "missing: " << want << "\nreported:\n" << joined(said);
        }
        for (const auto& p : report.problems)
            EXPECT_TRUE(f.levels.count(p.level)) << "an untouched level reports: " << peekaboo::describe(p);
    }
}

}  // namespace
