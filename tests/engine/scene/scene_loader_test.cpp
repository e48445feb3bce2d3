// Scene files: prefabs with overrides, scenes split across files, references,
// scene events, templates, scene switches, and errors that name file, object and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "engine/class_info.h"
#include "engine/scene_event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "scene/scene_library.h"
#include "support/test_runtime.h"

namespace test {
// What the loader hands a field for the number written in it.
struct NumberSeen {
    // Begins at -1, a value none of the number cases uses, so a field that was never read cannot
    // pass for one that was.
    double value = -1;
    bool whole = false;
};
}  // namespace test

// Has to be declared before NumberProbe registers its field, since the registration below is what
// needs a codec for NumberSeen.
template <>
struct engine::FieldCodec<test::NumberSeen> {
    static void read(const FieldSource& v, test::NumberSeen& out, LoadContext&) {
        detail::expectKind(v, FieldSource::Kind::Number, "a number");
        out.value = v.asNumber();
        // Recorded apart from the value because the two can disagree: 1.5e3 reads as 1500 and is
        // still not taken as a whole number.
        out.whole = v.isInteger();
    }
};

namespace test {
// Exposes what the loader hands over for a number, before any conversion to the int or float of a
// real field.
class NumberProbe : public engine::Behaviour {
    ENGINE_COMPONENT(NumberProbe)
public:
    NumberProbe() = default;
    NumberSeen n;
};
ENGINE_REGISTER(NumberProbe, engine::Behaviour) { c.field("n", &NumberProbe::n); }
}  // namespace test

namespace test {
// A list of plain groups and a list of references, as shape sets and
// hiding-place managers have.
struct ShelfItem {
    // Lists its own fields through describe(), which is how the loader can read a group inside a
    // list although ShelfItem is no component. A field left out of the JSON keeps its default, as
    // "pot" does with its size.
    std::string label;
    engine::Vec3 size{};
    static void describe(engine::FieldList<ShelfItem>& f) {
        f.field("label", &ShelfItem::label);
        f.field("size", &ShelfItem::size);
    }
};
// Holds one list of plain values and one of references. They need different treatment when a
// prefab is built twice: the values can be copied, but each reference must point into its own
// copy.
class Shelf : public engine::Behaviour {
    ENGINE_COMPONENT(Shelf)
public:
    Shelf() = default;
    std::vector<ShelfItem> items;
    std::vector<engine::Ref<engine::Object>> holds;
};
// The names given here are the keys used in the scene files and in overrides such as
// "Shelf.items".
ENGINE_REGISTER(Shelf, engine::Behaviour) {
    c.field("items", &Shelf::items);
    c.field("holds", &Shelf::holds);
}
}  // namespace test

using engine::Object;
using test::Probe;

namespace {

// Reserves the final length first, so the inputs of a hundred thousand pieces are built without
// repeated copying.
std::string repeated(const std::string& piece, int times) {
    std::string s;
    s.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// The common ground for the tests below: one prefab placed twice, a manager that refers to one
// copy, and a button in an included file that calls into the main one. Many tests replace just one
// of these files before loading.
class SceneFiles : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("prefabs/Place.prefab", R"(// a hiding place: a lid and a probe that knows it
        { "name": "Place", "components": [ { "class": "Probe", "label": "place", "other": "Lid" } ],
          "children": [ { "name": "Lid", "tag": "Lid", "components": [ { "class": "Text", "text": "closed" } ] } ] })");
        // Overrides name a field as "Class.field" for the prefab's root, with "Child:" in front
        // for something further down. "/Box" starts at the top of the scene, while the "Lid"
        // written in the prefab is looked up from the prefab's own object.
        writeFile("Main.scene", R"({ "scene": "Main", "include": ["Main/panels.scene"], "objects": [
          { "prefab": "Place", "name": "Wardrobe", "position": [1, 0, 2],
            "set": { "Probe.label": "wardrobe", "Lid:Text.text": "open" } },
          { "prefab": "Place", "name": "Box", "set": { "Lid:active": false } },
          { "name": "Manager", "components": [ { "class": "Probe", "label": "manager", "other": "/Box" } ] }
        ] })");
        // The button's targets are in Main.scene, so these references can be resolved only once
        // all the files have been joined.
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
    // Box has no override for its label, so it must show the prefab's own text: what was set on
    // Wardrobe did not reach the shared prefab.
    EXPECT_EQ(box.get<Probe>()->label, "place");
    EXPECT_EQ(wardrobe.position(), (engine::Vec3{1, 0, 2}));
    // References inside a prefab point into their own copy.
    EXPECT_EQ(wardrobe.get<Probe>()->other.get(), &find("Main/Wardrobe/Lid"));
    EXPECT_EQ(box.get<Probe>()->other.get(), &find("Main/Box/Lid"));
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    EXPECT_EQ(find("Main/Box/Lid").get<engine::Text>()->text, "closed");
    // The override hides Box's lid only. find() still reaches the inactive object, which is what
    // lets the line above read its text.
    EXPECT_FALSE(find("Main/Box/Lid").activeSelf());
    EXPECT_EQ(find("Main/Box/Lid").tag(), "Lid");
}

TEST_F(SceneFiles, IncludedFilesJoinTheSceneAndEventsCallOperationsByName) {
    load("Main");
    Object& ok = find("Main/Canvas/Ok");
    auto* manager = find("Main/Manager").get<Probe>();
    EXPECT_EQ(manager->other.get(), &find("Main/Box"));
    // Read just before the click and compared as a difference, so the test does not depend on
    // where the counter stood after loading.
    int before = manager->counter;
    // One click runs both bindings before it returns: Manager's counter goes up by 5 and Box is
    // switched off.
    ok.get<engine::Button>()->click();
    EXPECT_EQ(manager->counter, before + 5);
    EXPECT_FALSE(find("Main/Box").activeSelf());
    // Not interactable: the pointer is ignored.
    ok.get<engine::Button>()->interactable = false;
    ok.get<engine::Button>()->click();
    EXPECT_EQ(manager->counter, before + 5);
}

// "on": "*" reaches the one instance of the class in the loaded scenes, such as
// a component kept across loads, found anew each time the event fires.
TEST_F(SceneFiles, AStarBindingCallsTheOneLiveInstanceWhereverItLives) {
    // Three scenes for the three possible answers: Play has no Probe of its own, Boot brings one
    // that outlives its scene, and Twice adds a second beside the kept one.
    writeFile("Boot.scene", R"({ "objects": [
      { "name": "Keeper", "components": [ { "class": "Probe", "label": "kept", "keepAcrossLoads": true } ] } ] })");
    writeFile("Play.scene", R"({ "objects": [ { "name": "Ok", "components": [ { "class": "Button",
        "onClick": [ { "on": "*", "call": "Probe.Note", "arg": "hello" }, { "on": "*", "call": "Probe.Bump" } ] } ] } ] })");
    writeFile("Twice.scene", R"({ "objects": [ { "name": "Extra", "components": [ { "class": "Probe", "label": "extra" } ] },
      { "name": "Ok", "components": [ { "class": "Button", "onClick": [ { "on": "*", "call": "Probe.Note", "arg": "x" } ] } ] } ] })");
    // Finds the button through the active scene on each call, since every load replaces it.
    auto click = [&] { find(rt->activeScene()->name() + "/Ok").get<engine::Button>()->click(); };
    auto linesWith = [&](const std::string& part) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // Counts only the events that Note leaves. Probes record others as well, such as being enabled
    // or disabled.
    auto notes = [] {
        return std::count_if(Probe::events.begin(), Probe::events.end(),
                             [](const std::string& e) { return e.find(":note:") != std::string::npos; });
    };

    // None loaded: nothing is called, and that is said once per binding.
    load("Play");
    Probe::events.clear();
    // Two clicks on two bindings give four failed calls but only two log lines, one for Note and
    // one for Bump.
    click();
    click();
    EXPECT_EQ(notes(), 0);
    EXPECT_EQ(linesWith("no Probe is loaded for Probe.Note"), 1);
    EXPECT_EQ(linesWith("no Probe is loaded for Probe.Bump"), 1);

    // The kept instance, reached from a scene loaded after it.
    load("Boot");
    load("Play");
    // Keeper has moved out of Boot into the persistent scene, so it is fetched there. The path
    // through Boot no longer leads to it.
    engine::Object* kept = rt->persistentScene().root(0);
    ASSERT_NE(kept, nullptr);
    auto* probe = kept->get<Probe>();
    const int before = probe->counter;
    Probe::events.clear();
    click();
    // The comparison is with the whole list, so it also shows that Note ran just once. Bump
    // records no event and is seen through the counter below.
    EXPECT_EQ(Probe::events, std::vector<std::string>{"kept:note:hello"});
    EXPECT_GE(probe->counter, before + 1);

    // Two of them: neither is called, once said.
    load("Twice");
    Probe::events.clear();
    // The earlier loads have left lines of their own. The count below should cover this scene
    // alone.
    log.lines.clear();
    click();
    click();
    EXPECT_EQ(notes(), 0);
    EXPECT_EQ(linesWith("2 Probe are loaded for Probe.Note"), 1);

    // Within one scene the answer follows what the scenes hold: with one of
    // the two destroyed the other is called; a third added makes none again.
    rt->destroy(find("Twice/Extra"));
    // Cleared after the destroy, so that the events of the object going away are not compared with
    // the note.
    Probe::events.clear();
    click();
    EXPECT_EQ(Probe::events, std::vector<std::string>{"kept:note:x"});
    // The button's own object gets a second Probe. With the kept one that makes two again, and the
    // same binding that worked a moment ago must call neither.
    find("Twice/Ok").addComponent(Probe::staticClass());
    Probe::events.clear();
    click();
    EXPECT_EQ(notes(), 0);
}

TEST_F(SceneFiles, TemplatesInstantiateByName) {
    load("Main");
    // A template is named like its prefab file, without folder or ending: "Place" is
    // prefabs/Place.prefab.
    Object* copy = rt->instantiate(engine::Template("Place"), engine::Vec3{3, 0, 0}, engine::Quat{});
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    // Both copies are checked against their own child through a relative find(), since copies of
    // one prefab have lids of the same name.
    EXPECT_EQ(copy->get<Probe>()->other.get(), copy->find("Lid"));
    EXPECT_EQ(copy->position(), (engine::Vec3{3, 0, 0}));
    // No frame has run since instantiate(), so the copy's Probe must have been enabled before the
    // call returned.
    EXPECT_EQ(Probe::events.back(), "place:enable");
    // An unknown template gives null and a log line rather than an exception, so a caller has to
    // test the result.
    EXPECT_EQ(rt->instantiate(engine::Template("Missing")), nullptr);
    EXPECT_TRUE(log.contains("cannot instantiate template Missing"));

    // A second copy is its own, references and all; an edited prefab is seen
    // from the next scene load on.
    Object* again = rt->instantiate(engine::Template("Place"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get<Probe>()->other.get(), again->find("Lid"));
    // The new prefab has another label and no lid, so both the label and the child count below
    // tell it from the one read before.
    writeFile("prefabs/Place.prefab", R"({ "name": "Place", "components": [ { "class": "Probe", "label": "crate" } ] })");
    load("Main");
    Object* edited = rt->instantiate(engine::Template("Place"));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->get<Probe>()->label, "crate");
    EXPECT_EQ(edited->childCount(), 0u);
}

TEST_F(SceneFiles, SeveralLoadRequestsMakeOneSwitchToTheLast) {
    writeFile("A.scene", R"({ "objects": [ { "name": "X", "components": [ { "class": "Probe", "label": "a" } ] } ] })");
    writeFile("B.scene", R"({ "objects": [ { "name": "X", "components": [ { "class": "Probe", "label": "b" } ] } ] })");
    load("Main");
    Probe::events.clear();
    // The second request replaces the first. A is not loaded and left again on the way to B.
    rt->loadScene("A");
    rt->loadScene("B");
    EXPECT_EQ(rt->activeScene()->name(), "Main");  // nothing changes before the next frame
    frames(1);
    EXPECT_EQ(rt->activeScene()->name(), "B");
    // rfind with position 0 looks at the start of the text only, so this asks that no event came
    // from a Probe labelled "a". Scene A must not have been built and enabled at all.
    for (const auto& e : Probe::events) EXPECT_EQ(e.rfind("a:", 0), std::string::npos) << e;
    // The first event belongs to the old scene: its objects are disabled before those of B are
    // enabled.
    EXPECT_EQ(Probe::events.front(), "wardrobe:disable");
}

TEST_F(SceneFiles, ALoadAgainBuildsFreshObjectsAndSeesEditedFiles) {
    load("Main");
    // Kept for its address alone. After the next load the object may be gone, so the pointer must
    // not be followed.
    Object* first = &find("Main/Wardrobe");
    find("Main/Wardrobe").get<Probe>()->label = "changed while playing";
    load("Main");
    ASSERT_NE(&find("Main/Wardrobe"), first);
    // The change was made to the running object, so the second build must start from the file's
    // text and not from what the first build left behind.
    EXPECT_EQ(find("Main/Wardrobe").get<Probe>()->label, "wardrobe");
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    EXPECT_EQ(find("Main/Wardrobe").get<Probe>()->other.get(), &find("Main/Wardrobe/Lid"));

    // A designer's edits between two loads, to a placed prefab and to an
    // included file, are both seen by the next load.
    writeFile("prefabs/Place.prefab", R"({ "name": "Place", "components": [ { "class": "Probe", "label": "crate", "other": "Lid" } ],
      "children": [ { "name": "Lid", "components": [ { "class": "Text", "text": "shut tight" } ] } ] })");
    writeFile("Main/panels.scene", R"({ "objects": [ { "name": "Canvas2" } ] })");
    load("Main");
    // Box takes the edited prefab's label as it has no override of its own. Wardrobe's lid still
    // says "open", because the scene's override is laid over the new prefab just as it was over
    // the old one.
    EXPECT_EQ(find("Main/Box").get<Probe>()->label, "crate");
    EXPECT_EQ(find("Main/Box/Lid").get<engine::Text>()->text, "shut tight");
    EXPECT_EQ(find("Main/Wardrobe/Lid").get<engine::Text>()->text, "open");
    // Uses the runtime's find(), which returns null for a path that is not there, since that is
    // the expected answer here.
    EXPECT_EQ(rt->find("Main/Canvas"), nullptr);
    EXPECT_NE(rt->find("Main/Canvas2"), nullptr);
}

TEST_F(SceneFiles, ListsReadOnceAreCopiedAndReferencesResolvedForEachBuild) {
    // "Lid" names a child and "." the object that holds the component, so the two references cover
    // both directions inside the prefab.
    writeFile("prefabs/Rack.prefab", R"({ "name": "Rack",
      "components": [ { "class": "Shelf", "items": [ { "label": "jar", "size": [1, 2, 3] }, { "label": "pot" } ],
                        "holds": ["Lid", "."] } ],
      "children": [ { "name": "Lid" } ] })");
    writeFile("Store.scene", R"({ "objects": [
      { "prefab": "Rack", "name": "A" },
      { "prefab": "Rack", "name": "B", "set": { "Shelf.items": [ { "label": "cup" } ] } } ] })");
    // Run after each load. It checks that both racks refer to themselves and not to each other,
    // that A has the prefab's full list, and that B's override replaced the list instead of being
    // added to it.
    auto expectShelves = [&](const char* firstOfB) {
        for (const char* rack : {"Store/A", "Store/B"}) {
            auto* shelf = find(rack).get<test::Shelf>();
            // The ASSERT guards the indexing below. Inside a lambda it leaves only the lambda, and
            // the test goes on with its next step.
            ASSERT_EQ(shelf->holds.size(), 2u);
            EXPECT_EQ(shelf->holds[0].get(), &find(std::string(rack) + "/Lid")) << rack;
            EXPECT_EQ(shelf->holds[1].get(), &find(rack)) << rack;
        }
        auto& a = find("Store/A").get<test::Shelf>()->items;
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0].label, "jar");
        EXPECT_EQ(a[0].size.z, 3.0f);
        EXPECT_EQ(a[1].label, "pot");
        auto& b = find("Store/B").get<test::Shelf>()->items;
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].label, firstOfB);
    };
    load("Store");
    expectShelves("cup");
    // What a behaviour does to its copy while playing stays out of the next build.
    find("Store/A").get<test::Shelf>()->items.clear();
    // A's list was emptied just before. If the build had handed out its stored list rather than a
    // copy, A would come back empty here.
    load("Store");
    expectShelves("cup");
    // Only the override changes, not the prefab, so the values kept for B must be read again while
    // A's stay the same.
    writeFile("Store.scene", R"({ "objects": [
      { "prefab": "Rack", "name": "A" },
      { "prefab": "Rack", "name": "B", "set": { "Shelf.items": [ { "label": "mugs" } ] } } ] })");
    load("Store");
    expectShelves("mugs");
}

// One bad included file and a part of the message it must cause.
struct BrokenCase {
    const char* what;
    const char* file;  // replaces Main/panels.scene
    const char* expected;
};

// Joins the fixture's files with a parameter, so each case begins with a good Main and swaps out
// the included file only.
class BrokenScenes : public SceneFiles, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScenes, FailWithFilePathAndFieldAndKeepTheRunningScene) {
    load("Main");
    // Remembers the running object's address. If the failed load had built the scene anew, Manager
    // would be a different object.
    Object* before = &find("Main/Manager");
    writeFile("Main/panels.scene", GetParam().file);
    log.lines.clear();
    load("Main");
    // One broken file gives one line, without further errors following from the first. It is an
    // ASSERT because the next check reads that line.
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
        BrokenCase{"object operation on any instance", R"({ "objects": [ { "name": "P", "components": [ { "class": "Button",
                     "onClick": [ { "on": "*", "call": "Object.SetActive", "arg": false } ] } ] } ] })",
                   "field Button.onClick[0]: \"*\" finds a component: Object operations need a path"},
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
        // GoogleTest allows only letters, digits and underscores in a test name, so "unknown
        // class" becomes unknown_class. Two cases whose descriptions differ only in punctuation
        // would clash.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// ---------------------------------------------------------------------------
// Any bytes: numbers, nesting, keys and files the game never writes.

struct NumberCase {
    std::string text;
    double value;
    // Kept apart from value because a number can be whole and still be refused: 2147483648 is one
    // more than a signed 32-bit integer can hold.
    bool whole;  // what a whole-number field accepts
};

// GoogleTest uses this to print the parameter. It is cut to 40 characters because some cases have
// hundreds of digits.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text.substr(0, 40); }

class SceneNumbers : public SceneFiles, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(SceneNumbers, ReadAsTheNearestDouble) {
    // The number's text is pasted in unquoted, so the parser sees exactly what the case spells
    // out.
    const std::string text = R"({ "objects": [ { "name": "N", "components": [ { "class": "NumberProbe", "n": )" +
                             GetParam().text + " } ] } ] }";
    // Builds from memory under a made-up file name. The scene has to stay in this variable because
    // seen refers into it.
    auto scene = engine::sceneLibrary(*rt).buildSceneText(text, "numbers.scene");
    const test::NumberSeen& seen = scene->find("N")->get<test::NumberProbe>()->n;
    EXPECT_EQ(seen.value, GetParam().value) << GetParam().text;
    // Needed beside the comparison of values, because -0.0 == 0.0 is true. The integer "-0" is
    // expected to lose its sign, while "-1e-400" keeps it when it shrinks to zero.
    EXPECT_EQ(std::signbit(seen.value), std::signbit(GetParam().value)) << GetParam().text;
    EXPECT_EQ(seen.whole, GetParam().whole) << GetParam().text;
}

// The last three have 348 zeros after the point, so the 1 stands for 1e-349. Alone, or with e-300,
// it is too small for a double and becomes 0, but with e360 it is 1e-349 * 1e360 = 1e11. Digits
// therefore cannot be dropped before the exponent is known.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneNumbers,
    ::testing::Values(NumberCase{"1", 1, true}, NumberCase{"-0", 0, true}, NumberCase{"-7", -7, true},
                      NumberCase{"1.5e3", 1500, false}, NumberCase{"2147483648", 2147483648.0, false},
                      NumberCase{"-9223372036854775808", -9223372036854775808.0, false},
                      NumberCase{"18446744073709551616", 18446744073709551616.0, false},
                      NumberCase{"0.1", 0.1, false}, NumberCase{"3.4e38", 3.4e38, false},
                      NumberCase{"0E077", 0, false},
                      // Too small for a double: the nearest one, a denormal or 0.
                      NumberCase{"1e-320", 1e-320, false}, NumberCase{"-1e-400", -0.0, false},
                      NumberCase{"0." + std::string(348, '0') + "1", 0, false},
                      NumberCase{"0." + std::string(348, '0') + "1e-300", 0, false},
                      NumberCase{"0." + std::string(348, '0') + "1e360", 1e11, false}));

// Like BrokenCase, but the file is a std::string because many are built by repetition, and a case
// can bring more files with it.
struct HostileCase {
    const char* what;
    std::string file;  // replaces Main/panels.scene
    const char* expected;
    // Empty by default, so cases that need only the one file can leave it out.
    std::vector<std::pair<std::string, std::string>> more = {};  // other files written first
};

// Prints the description alone, since the file's text can run to hundreds of thousands of
// characters.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

class HostileScenes : public SceneFiles, public ::testing::WithParamInterface<HostileCase> {};

// Calls the library directly instead of load(), so the SceneError itself can be examined. Any
// other kind of exception passes the catch and fails the test.
TEST_P(HostileScenes, EndInANamedErrorWithAShortMessage) {
    for (const auto& [name, text] : GetParam().more) writeFile(name, text);
    writeFile("Main/panels.scene", GetParam().file);
    try {
        engine::sceneLibrary(*rt).buildScene("Main");
        // Reached only if nothing was thrown. Without it a file that is wrongly accepted would let
        // the test pass.
        ADD_FAILURE() << GetParam().what << ": the scene loaded";
    } catch (const engine::SceneError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(GetParam().expected), std::string::npos) << message;
        // No error line quotes the hostile text whole.
        EXPECT_LT(message.size(), 300u) << message;
    }
}

// Each level opens one { and one [, so 65 levels make 2 * 65 + 2 = 132 open brackets. That stays
// under the limit of 256 for JSON nesting, so it is the limit of 64 objects that has to answer.
std::string objectsNested(int levels) {
    return R"({ "objects": [ )" + repeated(R"({ "name": "N", "children": [ )", levels) + repeated("] }", levels) +
           " ] }";
}

// Writes the keys k0, k1 and so on into one object and puts last at its end. A repeat of k4242
// there must be found among all those before it, without comparing every pair.
std::string manyKeys(int count, const std::string& last) {
    std::string s = R"({ "objects": [])";
    for (int i = 0; i < count; ++i) s += ", \"k" + std::to_string(i) + "\": 1";
    return s + last + " }";
}

// Prefab L0 holds ten L1, each of which holds ten L2 ...: six tiny files make a
// million objects.
std::vector<std::pair<std::string, std::string>> prefabTower() {
    // Levels 0 to 4 each place ten copies of the next, and level 5 has no children. Counted out,
    // L0 stands for 1 + 10 + 100 + 1000 + 10000 + 100000 = 111111 objects, just over the limit of
    // 100000.
    std::vector<std::pair<std::string, std::string>> files;
    for (int level = 0; level < 6; ++level) {
        std::string text = R"({ "name": "L)" + std::to_string(level) + R"(", "children": [ )";
        // The second condition leaves the last level empty, so no prefab refers to an L6 that is
        // not written.
        for (int i = 0; i < 10 && level < 5; ++i)
            text += std::string(i ? ", " : "") + R"({ "prefab": "L)" + std::to_string(level + 1) + R"(", "name": "C)" +
                    std::to_string(i) + "\" }";
        files.emplace_back("prefabs/L" + std::to_string(level) + ".prefab", text + " ] }");
    }
    return files;
}

// Each case goes past one limit or rule. The columns can be worked out: with one character per
// level the 257th [ is at column 257, and with the five characters of {"a": the 257th { is at 256
// * 5 + 1 = 1281. The include list has 300 + 1 entries against a limit of 256, and all name the
// same file, so repeats count as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileScenes,
    ::testing::Values(
        HostileCase{"exponent beyond a double", R"({ "objects": [ { "name": "P", "position": [1e400, 0, 0] } ] })",
                    "Main/panels.scene: the number 1e400 is too large (a scene's numbers reach at most 3.4e38) "
                    "at line 1, column 44"},
        HostileCase{"beyond a float", "{ \"objects\": [\n  { \"name\": \"P\", \"scale\": -1e39 } ] }",
                    "Main/panels.scene: the number -1e39 is too large (a scene's numbers reach at most 3.4e38) "
                    "at line 2, column 27"},
        HostileCase{"four hundred digits", R"({ "objects": [ { "name": "P", "scale": 1)" + std::string(400, '0') + " } ] }",
                    "the number 10000000000000000000000000000000\u2026 is too large"},
        HostileCase{"a byte order mark before an error", "\xEF\xBB\xBF{ \"objects\": [\n  { \"name\": \"P\" } } ] }",
                    "Main/panels.scene: not valid JSON at line 2, column 19: Missing a comma or ']' after an array element."},
        HostileCase{"a hundred thousand lists", repeated("[", 100000),
                    "Main/panels.scene: [ and { nest more than 256 deep at line 1, column 257"},
        HostileCase{"a hundred thousand groups", repeated(R"({"a":)", 100000),
                    "Main/panels.scene: [ and { nest more than 256 deep at line 1, column 1281"},
        HostileCase{"a key repeated among many", manyKeys(100000, R"(, "k4242": 2)"),
                    "Main/panels.scene: field k4242: the key is written twice in one object"},
        HostileCase{"a key repeated inside an earlier value", R"({ "objects": [ { "name": "P", "tag": "a", "tag": "b" } ],
                      "objects": [] })",
                    "Main/panels.scene: field tag: the key is written twice in one object"},
        HostileCase{"a reference two of many siblings answer",
                    R"({ "objects": [ { "name": "P", "components": [ { "class": "Probe", "other": "/Twin" } ] }, )" +
                        repeated(R"({ "name": "Filler" }, )", 20) + R"({ "name": "Twin" }, { "name": "Twin" } ] })",
                    "Main/panels.scene: object P, field Probe.other: 2 objects answer to /Twin"},
        HostileCase{"objects too deep", objectsNested(65), "objects nest more than 64 deep"},
        HostileCase{"prefabs placing prefabs a million times", R"({ "objects": [ { "prefab": "L0" } ] })",
                    "the scene makes more than 100000 objects", prefabTower()},
        HostileCase{"a prefab placing itself", R"({ "objects": [ { "prefab": "Loop" } ] })",
                    "prefabs/Loop.prefab: object Loop/Again, field prefab: template Loop contains itself",
                    {{"prefabs/Loop.prefab", R"({ "name": "Loop", "children": [ { "prefab": "Loop", "name": "Again" } ] })"}}},
        HostileCase{"prefabs placing each other", R"({ "objects": [ { "prefab": "Ping" } ] })",
                    "prefabs/Pong.prefab: object Ping/Pong/Ping, field prefab: template Ping contains itself",
                    {{"prefabs/Ping.prefab", R"({ "name": "Ping", "children": [ { "prefab": "Pong" } ] })"},
                     {"prefabs/Pong.prefab", R"({ "name": "Pong", "children": [ { "prefab": "Ping" } ] })"}}},
        HostileCase{"files including each other", R"({ "include": ["Main/other.scene"] })",
                    "Main/panels.scene: field include: the file includes itself (through Main/other.scene)",
                    {{"Main/other.scene", R"({ "include": ["Main/panels.scene"] })"}}},
        HostileCase{"one file included without end",
                    R"({ "include": [)" + repeated(R"("Main/empty.scene", )", 300) + R"("Main/empty.scene"] })",
                    "Main/panels.scene: field include: a scene reads at most 256 included files",
                    {{"Main/empty.scene", "{}"}}},
        HostileCase{"a long value quoted", R"({ "include": [ [)" + repeated("12345, ", 100000) + "6 ] ] }",
                    "expected a file name inside the scene folder, found [12345,12345,12345,"},
        HostileCase{"a deep value quoted", R"({ "include": [ )" + repeated("[", 250) + repeated("]", 250) + " ] }",
                    "expected a file name inside the scene folder, found [[[[[[[[[["},
        HostileCase{"a long text quoted", R"({ "include": [ ")" + std::string(100000, 'x') + R"(" ] })",
                    "found \"xxxxxxxxxx"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        // The same rule as for the broken scenes: whatever a test name may not contain becomes an
        // underscore.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A prefab of many children given an override for each, 100,000 keys in one
// object: each override finds its own child (the first of a name, as with few
// children), and references among the many find theirs.
TEST_F(SceneFiles, APrefabOfManyChildrenTakesAnOverrideForEach) {
    constexpr int kChildren = 50000;
    // The prefab's own reference points close to the end of the list, where a search from the
    // front would have the longest way.
    std::string prefab = R"({ "name": "Row", "components": [ { "class": "Probe", "other": "C49998" } ], "children": [ )";
    std::string set;
    for (int i = 0; i < kChildren; ++i) {
        const std::string c = "C" + std::to_string(i);
        prefab += (i ? ", " : "") + (R"({ "name": ")" + c + "\" }");
        // Two keys per child, one to hide it and one to tag it with its own number, so an override
        // that lands on the wrong child can be told from the tag.
        set += (i ? ", " : "") + ("\"" + c + ":active\": false, \"" + c + ":tag\": \"t" + std::to_string(i) + "\"");
    }
    // A second C7 is added after the 50,000 numbered children, which makes the name ambiguous on
    // purpose.
    writeFile("prefabs/Row.prefab", prefab + R"(, { "name": "C7" } ] })");
    writeFile("Main/panels.scene", R"({ "objects": [ { "prefab": "Row", "set": { )" + set + " } } ] }");
    auto scene = engine::sceneLibrary(*rt).buildScene("Main");
    const Object* row = scene->find("Row");
    ASSERT_NE(row, nullptr);
    // ASSERTs here and above, because the checks that follow go through the pointer and index the
    // children up to the last one.
    ASSERT_EQ(row->childCount(), kChildren + 1u);
    EXPECT_FALSE(row->child(kChildren - 1)->activeSelf());
    EXPECT_EQ(row->child(kChildren - 1)->tag(), "t49999");
    EXPECT_EQ(row->child(0)->tag(), "t0");
    EXPECT_EQ(row->child(7)->tag(), "t7");
    EXPECT_EQ(row->child(kChildren)->tag(), "");  // the second C7
    // C49998 is the child at index 49998, that is kChildren - 2.
    EXPECT_EQ(row->get<Probe>()->other.get(), row->child(kChildren - 2));
}

// A file the game cannot read whole in the place of a scene file.
TEST_F(SceneFiles, NoRegularFileOrOneTooLargeIsRefusedAtOnce) {
    const auto panels = dir / "Main/panels.scene";
    // Each case makes something other than a readable scene file at the same path. The makers
    // capture nothing, so they can be held as plain function pointers.
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path&);
        const char* expected;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        // Sparse: refused by its size before a byte is read.
        {"a file over 64 MiB",
         [](const std::filesystem::path& p) {
             // Writes two bytes and then stretches the file to 64 * 1048576 + 1 = 67108865 bytes,
             // one more than allowed, without filling the disk.
             std::ofstream(p) << "{}";
             std::filesystem::resize_file(p, (std::uintmax_t{64} << 20) + 1);
         },
         "it is 67108865 bytes, more than the 64 MiB allowed"},
    };
    for (const Case& c : cases) {
        // Clears what stands at the path first: the file from SetUp in the first round, then the
        // FIFO or folder of the case before. remove_all handles each of these kinds.
        std::filesystem::remove_all(panels);
        c.make(panels);
        try {
            // For the FIFO this must return at once. A plain open for reading would wait for a
            // writer, and there is none, so the test would hang instead of failing.
            engine::sceneLibrary(*rt).buildScene("Main");
            ADD_FAILURE() << c.what << ": the scene loaded";
        } catch (const engine::SceneError& e) {
            const std::string message = e.what();
            // The error is told from the side of the including file, by its include field, and
            // names the folder that was searched as well as the reason.
            EXPECT_NE(message.find("field include: cannot open Main/panels.scene in " + dir.string() + ": " +
                                   c.expected),
                      std::string::npos)
                << message;
        }
    }
}

TEST_F(SceneFiles, MissingSceneLogsAndKeepsTheRunningOne) {
    load("Main");
    // Nothing is thrown to the caller when a requested scene does not exist. Main stays active and
    // the log says why.
    load("NoSuchScene");
    EXPECT_EQ(rt->activeScene()->name(), "Main");
    EXPECT_TRUE(log.contains("cannot load scene NoSuchScene"));
    // Refused for its form, since a scene name may not lead out of the scene folder. The message
    // therefore differs from that for a scene that cannot be loaded.
    load("../Main");
    EXPECT_TRUE(log.contains("is not a scene name"));
}

}  // namespace
