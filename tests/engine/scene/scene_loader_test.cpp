// Scene files: prefabs with overrides, scenes split across files, references,
// scene events, templates, scene switches, and errors that name file, object and field.
#include <gtest/gtest.h>

#include "engine/scene_event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "support/test_runtime.h"

using engine::Object;
using test::Probe;

namespace {

class SceneFiles : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("prefabs/Place.prefab", R"(// a hiding place: a lid and a probe that knows it
        { "name": "Place", "components": [ { "class": "Probe", "label": "place", "other": "Lid" } ],
          "children": [ { "name": "Lid", "tag": "Lid", "components": [ { "class": "Text", "text": "closed" } ] } ] })");
        writeFile("Main.scene", R"({ "scene": "Main", "include": ["Main/panels.scene"], "objects": [
          { "prefab": "Place", "name": "Wardrobe", "position": [1, 0, 2],
            "set": { "Probe.label": "wardrobe", "Lid:Text.text": "open" } },
          { "prefab": "Place", "name": "Box", "set": { "Lid:active": false } },
          { "name": "Manager", "components": [ { "class": "Probe", "label": "manager", "other": "/Box" } ] }
        ] })");
        writeFile("Main/panels.scene", R"({ "objects": [
          { "name": "Canvas", "children": [
            { "name": "Ok", "components": [ { "class": "Button",
                "onClick": [ { "on": "/Manager", "call": "Probe.Add", "arg": 5 },
                             { "on": "/Box", "call": "Object.SetActive", "arg": false } ] } ] } ] } ] })");
    }
};

TEST_F(SceneFiles, PrefabsAreWrittenOncePlacedTwiceWithOverrides) {
    load("Main");
    Object& wardrobe = find("Main/Wardrobe");
    Object& box = find("Main/Box");
    EXPECT_EQ(wardrobe.get<Probe>()->label, "wardrobe");
    EXPECT_EQ(box.get<Probe>()->label, "place");
    EXPECT_EQ(wardrobe.position(), (engine::Vec3{1, 0, 2}));
    // References inside a prefab point into their own copy.
    EXPECT_EQ(wardrobe.get<Probe>()->other.get(), &find("Main/Wardrobe/Lid"));
    EXPECT_EQ(box.get<Probe>()->other.get(), &find("Main/Box/Lid"));
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    EXPECT_EQ(find("Main/Box/Lid").get<engine::Text>()->text, "closed");
    EXPECT_FALSE(find("Main/Box/Lid").activeSelf());
    EXPECT_EQ(find("Main/Box/Lid").tag(), "Lid");
}

TEST_F(SceneFiles, IncludedFilesJoinTheSceneAndEventsCallOperationsByName) {
    load("Main");
    Object& ok = find("Main/Canvas/Ok");
    auto* manager = find("Main/Manager").get<Probe>();
    EXPECT_EQ(manager->other.get(), &find("Main/Box"));
    int before = manager->counter;
    ok.get<engine::Button>()->click();
    EXPECT_EQ(manager->counter, before + 5);
    EXPECT_FALSE(find("Main/Box").activeSelf());
    // Not interactable: the pointer is ignored.
    ok.get<engine::Button>()->interactable = false;
    ok.get<engine::Button>()->click();
    EXPECT_EQ(manager->counter, before + 5);
}

TEST_F(SceneFiles, TemplatesInstantiateByName) {
    load("Main");
    Object* copy = rt->instantiate(engine::Template("Place"), engine::Vec3{3, 0, 0}, engine::Quat{});
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->get<Probe>()->other.get(), copy->find("Lid"));
    EXPECT_EQ(copy->position(), (engine::Vec3{3, 0, 0}));
    EXPECT_EQ(Probe::events.back(), "place:enable");
    EXPECT_EQ(rt->instantiate(engine::Template("Missing")), nullptr);
    EXPECT_TRUE(log.contains("cannot instantiate template Missing"));
}

TEST_F(SceneFiles, SeveralLoadRequestsMakeOneSwitchToTheLast) {
    writeFile("A.scene", R"({ "objects": [ { "name": "X", "components": [ { "class": "Probe", "label": "a" } ] } ] })");
    writeFile("B.scene", R"({ "objects": [ { "name": "X", "components": [ { "class": "Probe", "label": "b" } ] } ] })");
    load("Main");
    Probe::events.clear();
    rt->loadScene("A");
    rt->loadScene("B");
    EXPECT_EQ(rt->activeScene()->name(), "Main");  // nothing changes before the next frame
    frames(1);
    EXPECT_EQ(rt->activeScene()->name(), "B");
    for (const auto& e : Probe::events) EXPECT_EQ(e.rfind("a:", 0), std::string::npos) << e;
    EXPECT_EQ(Probe::events.front(), "wardrobe:disable");
}

TEST_F(SceneFiles, ALoadAgainBuildsFreshObjectsAndSeesEditedFiles) {
    load("Main");
    Object* first = &find("Main/Wardrobe");
    find("Main/Wardrobe").get<Probe>()->label = "changed while playing";
    load("Main");
    ASSERT_NE(&find("Main/Wardrobe"), first);
    EXPECT_EQ(find("Main/Wardrobe").get<Probe>()->label, "wardrobe");
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    EXPECT_EQ(find("Main/Wardrobe").get<Probe>()->other.get(), &find("Main/Wardrobe/Lid"));

    // A designer's edits between two loads, to a placed prefab and to an
    // included file, are both seen by the next load.
    writeFile("prefabs/Place.prefab", R"({ "name": "Place", "components": [ { "class": "Probe", "label": "crate", "other": "Lid" } ],
      "children": [ { "name": "Lid", "components": [ { "class": "Text", "text": "shut tight" } ] } ] })");
    writeFile("Main/panels.scene", R"({ "objects": [ { "name": "Canvas2" } ] })");
    load("Main");
    EXPECT_EQ(find("Main/Box").get<Probe>()->label, "crate");
    EXPECT_EQ(find("Main/Box/Lid").get<engine::Text>()->text, "shut tight");
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    EXPECT_EQ(rt->find("Main/Canvas"), nullptr);
    EXPECT_NE(rt->find("Main/Canvas2"), nullptr);
}

struct BrokenCase {
    const char* what;
    const char* file;  // replaces Main/panels.scene
    const char* expected;
};

class BrokenScenes : public SceneFiles, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScenes, FailWithFilePathAndFieldAndKeepTheRunningScene) {
    load("Main");
    Object* before = &find("Main/Manager");
    writeFile("Main/panels.scene", GetParam().file);
    log.lines.clear();
    load("Main");
    ASSERT_EQ(log.lines.size(), 1u) << GetParam().what;
    EXPECT_NE(log.lines[0].find(GetParam().expected), std::string::npos) << log.lines[0];
    EXPECT_EQ(rt->find("Main/Manager"), before);  // the running scene stayed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScenes,
    ::testing::Values(
        BrokenCase{"unknown class", R"({ "objects": [ { "name": "P", "components": [ { "class": "Nope" } ] } ] })",
                   "Main/panels.scene: object P, field Nope: unknown component class"},
        BrokenCase{"unknown field",
                   R"({ "objects": [ { "name": "P", "children": [ { "name": "Q", "components": [ { "class": "Probe", "lable": "x" } ] } ] } ] })",
                   "Main/panels.scene: object P/Q, field Probe.lable: unknown field"},
        BrokenCase{"wrong type", R"({ "objects": [ { "name": "P", "components": [ { "class": "Probe", "counter": 1.5 } ] } ] })",
                   "Main/panels.scene: object P, field Probe.counter: expected a whole number, found a number"},
        BrokenCase{"dangling reference",
                   R"({ "objects": [ { "name": "P", "components": [ { "class": "Probe", "other": "/Nowhere/Else" } ] } ] })",
                   "Main/panels.scene: object P, field Probe.other: no object at /Nowhere/Else"},
        BrokenCase{"ambiguous reference",
                   R"({ "objects": [ { "name": "P", "components": [ { "class": "Probe", "other": "/Wardrobe/Lid" } ] },
                                     { "name": "Wardrobe", "children": [ { "name": "Lid" } ] } ] })",
                   "field Probe.other: 2 objects answer to /Wardrobe/Lid"},
        BrokenCase{"bad list index", R"({ "objects": [ { "name": "P", "components": [ { "class": "Button",
                     "onClick": [ { "on": "/Manager", "call": "Probe.Add", "arg": 1 }, { "on": "/Manager", "call": "Probe.Add", "arg": "x" } ] } ] } ] })",
                   "field Button.onClick[1]: Probe.Add takes a whole number"},
        BrokenCase{"unknown operation", R"({ "objects": [ { "name": "P", "components": [ { "class": "Button",
                     "onClick": [ { "on": "/Manager", "call": "Probe.Explode" } ] } ] } ] })",
                   "field Button.onClick[0]: unknown operation Probe.Explode"},
        BrokenCase{"target without the class", R"({ "objects": [ { "name": "P", "components": [ { "class": "Button",
                     "onClick": [ { "on": "/Canvas", "call": "Probe.Bump" } ] } ] }, { "name": "Canvas" } ] })",
                   "field Button.onClick[0]: Canvas has no Probe component"},
        BrokenCase{"invalid json", "{ \"objects\": [\n  { \"name\": \"P\" }\n  { \"name\": \"Q\" } ] }",
                   "Main/panels.scene: not valid JSON at line 3"},
        BrokenCase{"missing prefab", R"({ "objects": [ { "prefab": "Ghost", "name": "G" } ] })",
                   "object G, field prefab: cannot open prefabs/Ghost.prefab"},
        BrokenCase{"include outside the folder", R"({ "include": ["../secret.scene"] })",
                   "Main/panels.scene: field include: expected a file name inside the scene folder"},
        BrokenCase{"self include", R"({ "include": ["Main/panels.scene"] })", "the file includes itself"},
        BrokenCase{"override of a missing child", R"({ "objects": [ { "prefab": "Place", "name": "P", "set": { "Door:active": true } } ] })",
                   "object P, field Door:active: the prefab has no child Door"},
        BrokenCase{"unknown object key", R"({ "objects": [ { "name": "P", "colour": 1 } ] })",
                   "object P, field colour: unknown key"},
        BrokenCase{"key written twice", R"({ "objects": [ { "name": "P", "components": [ { "class": "Probe", "label": "a", "label": "b" } ] } ] })",
                   "Main/panels.scene: field label: the key is written twice in one object"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(SceneFiles, MissingSceneLogsAndKeepsTheRunningOne) {
    load("Main");
    load("NoSuchScene");
    EXPECT_EQ(rt->activeScene()->name(), "Main");
    EXPECT_TRUE(log.contains("cannot load scene NoSuchScene"));
    load("../Main");
    EXPECT_TRUE(log.contains("is not a scene name"));
}

}  // namespace
