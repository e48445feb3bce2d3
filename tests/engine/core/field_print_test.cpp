// Field writers: every value type written in the scene files' notation, what
// is written reads back as the same value, references by path, and a field of
// every registered class (engine and game) can be shown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/sound_clip.h"
#include "engine/class_info.h"
#include "engine/render/light_emitter.h"
#include "engine/render/mesh_shape.h"
#include "engine/scene_event.h"
#include "engine/template.h"
#include "engine/ui/image.h"
#include "scene/scene_json.h"
#include "support/test_runtime.h"

using namespace engine;

namespace {

// A group of fields: describe() lists the members by name, and they are written in that order, so
// Pair{3, "three"} becomes {"count": 3, "label": "three"}.
struct Pair {
    int count = 0;
    std::string label;
    static void describe(FieldList<Pair>& f) { f.field("count", &Pair::count).field("label", &Pair::label); }
};

// A value type with a reader and no writer.
struct Opaque {
    int hidden = 0;
};

}  // namespace

template <>
struct engine::FieldCodec<Opaque> {
    // Leaves the value as it was. The codec has read() alone, and that lack of a write side is
    // what the "(not shown)" test below depends on.
    static void read(const FieldSource&, Opaque&, LoadContext&) {}
};

namespace {

template <class T>
std::string written(const T& value) {
    std::string out;
    FieldWriter<T>::write(value, out);
    return out;
}

// The text read by the type's scene reader, as a scene file's field would be.
template <class T>
T readBack(const std::string& text) {
    // The text becomes the value of a member "v", so a bare value such as [1.5, -2] is parsed as
    // {"v": [1.5, -2]}, the way a field stands in a scene file.
    std::string source = "{\"v\": " + text + "}";
    rapidjson::Document doc;
    std::string buffer = source;
    scene::parseScene(doc, buffer, source, "test");
    // The source is given a pointer into doc, so doc has to stay alive until the read is done.
    scene::JsonSource value(&doc["v"]);
    // Value-initialised, so whatever the reader leaves alone holds its default instead of garbage.
    T out{};
    FieldCodec<T>::read(value, out, detail::noReferences());
    return out;
}

struct Case {
    const char* what;
    std::string text;      // as written
    const char* expected;  // as a scene file would say it
    std::string again;     // written once more after reading the text back
};

// Writes the value, reads that text back and writes the result again. The round trip is compared
// as text, so T needs no operator==. T is deduced from the argument, which is why strings are
// passed as std::string and not as literals.
template <class T>
Case row(const char* what, const T& value, const char* expected) {
    std::string text = written(value);
    return {what, text, expected, written(readBack<T>(text))};
}

TEST(FieldWriterTest, WritesEachValueTypeAsSceneFilesDoAndReadsBackTheSame) {
    // Floats take the fewest digits that still read back the same, so 1/7 is 0.14285715. A colour
    // whose channels are all whole 255ths is written as hex (194, 24, 91 gives c2, 18, 5b), with
    // alpha added only when it is not 1; 0.16 * 255 = 40.8 is no whole step, so that colour
    // becomes a list. Minus zero loses its sign in the text, which the text comparison accepts.
    const Case cases[] = {
        row("bool", true, "true"),
        row("bool false", false, "false"),
        row("int", -42, "-42"),
        row("float", 0.5f, "0.5"),
        row("float shortest", 0.1f, "0.1"),
        row("float whole", 7.0f, "7"),
        row("float tiny", 1.0f / 7.0f, "0.14285715"),
        row("float minus zero", -0.0f, "0"),
        row("float large", 3e20f, "3e+20"),
        row("text", std::string("say \"hi\"\n\\"), R"("say \"hi\"\n\\")"),
        row("empty text", std::string(), R"("")"),
        row("vec2", Vec2{1.5f, -2}, "[1.5, -2]"),
        row("vec3", Vec3{0, 0.25f, 1e6f}, "[0, 0.25, 1000000]"),
        row("colour opaque", Color{1, 0, 0, 1}, R"("#ff0000")"),
        row("colour steps", Color{194 / 255.0f, 24 / 255.0f, 91 / 255.0f, 1}, R"("#c2185b")"),
        row("colour see-through steps", Color{0, 0, 0, 0}, R"("#00000000")"),
        row("colour between steps", Color{0.16f, 0.05f, 0.25f, 0.55f}, "[0.16, 0.05, 0.25, 0.55]"),
        row("rotation", Quat::euler({0, 90, 0}), "[0, 90, 0]"),
        row("optional colour", std::optional<Color>(Color{1, 1, 1, 1}), R"("#ffffff")"),
        row("list", std::vector<int>{3, 1, 2}, "[3, 1, 2]"),
        row("empty list", std::vector<std::string>{}, "[]"),
        row("list of vectors", std::vector<Vec2>{{1, 2}, {3, 4}}, "[[1, 2], [3, 4]]"),
        row("enum by readChoice", FillDirection::Radial, R"("radial")"),
        row("enum first name", FillDirection::Horizontal, R"("horizontal")"),
        row("enum listing names unquoted", ShapeKind::Cone, R"("cone")"),
        row("enum of two", LightKind::Ambient, R"("ambient")"),
        row("enum of many", Icon::None, R"("none")"),
        row("group of fields", Pair{3, "three"}, R"({"count": 3, "label": "three"})"),
        row("list of groups", std::vector<Pair>{{1, "a"}}, R"([{"count": 1, "label": "a"}])"),
        row("sound clip", SoundClip{"laugh", 2.5f}, R"({"name": "laugh", "duration": 2.5})"),
    };
    // The first check pins the notation, the second the round trip; both are EXPECT, so one bad
    // row does not hide the rest.
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected) << c.what;
        EXPECT_EQ(c.again, c.text) << c.what << ": read back differs";
    }
}

TEST(FieldWriterTest, ValuesWithoutAReadableFormStillShow) {
    // These are checked one way only, without readBack: nan and -inf, for instance, are not JSON.
    // An enum value outside its names falls back to its number, here 9.
    const std::pair<std::string, const char*> cases[] = {
        {written(std::numeric_limits<float>::quiet_NaN()), "nan"},
        {written(-std::numeric_limits<float>::infinity()), "-inf"},
        {written(Color{2, 0, 0, 1}), "[2, 0, 0, 1]"},  // past the hex range
        {written(SoundClip{}), "null"},
        {written(std::optional<Color>()), "null"},  // a scene file leaves it out
        {written(Template()), "null"},
        {written(Template("Puff")), R"("Puff")"},
        {written(static_cast<FillDirection>(9)), "9"},  // no name reads as it
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
    Fraction f;
    f.set(0.25f, "test");
    EXPECT_EQ(written(f), "0.25");
}

TEST(FieldWriterTest, ATypeWithoutAWriterIsShownAsNotShown) {
    struct Holder {
        Opaque opaque;
        int plain = 5;
    };
    // An empty printer marks a type without a writer; it is a result to test for, not an error.
    EXPECT_FALSE(detail::printerFor(&Holder::opaque));
    ASSERT_TRUE(detail::printerFor(&Holder::plain));

    // The field list is built by hand, with just the name and printer that this output shows.
    std::vector<FieldInfo> fields(2);
    fields[0].name = "opaque";
    fields[0].print = detail::printerFor(&Holder::opaque);
    fields[1].name = "plain";
    fields[1].print = detail::printerFor(&Holder::plain);
    Holder h;
    std::string out;
    // A field with an empty printer gets the unquoted marker and the walk goes on to the next, so
    // the result is for people to read and is not valid JSON.
    detail::writeMembers(&h, fields, out);
    EXPECT_EQ(out, R"({"opaque": (not shown), "plain": 5})");
}

class FieldWriterRefTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        // Close is nested under Panel so that the expected paths have to include the scene, the
        // parent and the object.
        writeFile("Main.scene", R"({ "objects": [ { "name": "Panel", "children": [ { "name": "Close" } ] } ] })");
        load("Main");
    }
};

TEST_F(FieldWriterRefTest, ReferencesAreWrittenAsTheirObjectsPathAndNullOnceGone) {
    Object& close = find("Main/Panel/Close");
    auto* probe = close.add<test::Probe>();
    Ref<Object> object(&close);
    // A component is written as the path of the object it sits on, with nothing to tell which
    // component is meant.
    Ref<test::Probe> component(probe);
    EXPECT_EQ(written(object), R"("Main/Panel/Close")");
    EXPECT_EQ(written(component), R"("Main/Panel/Close")");
    EXPECT_EQ(written(std::vector<Ref<Object>>{object, nullptr}), R"(["Main/Panel/Close", null])");

    SceneEvent event;
    event.add({Ref<Handled>(&close), &objectOperations(), objectOperations().op("SetActive"), true});
    // The empty last value means no argument, and "arg" is then left out of the text instead of
    // being written as null.
    event.add({Ref<Handled>(&find("Main/Panel")), &objectOperations(), objectOperations().op("SetActive"), {}});
    EXPECT_EQ(written(event), R"([{"on": "Main/Panel/Close", "call": "Object.SetActive", "arg": true}, )"
                              R"({"on": "Main/Panel", "call": "Object.SetActive"}])");

    // No frame runs between this and the checks: the handles must read empty at once. The
    // reference close is not to be used from here on.
    rt->destroy(close);
    EXPECT_EQ(written(object), "null");
    EXPECT_EQ(written(component), "null");
}

TEST(ClassFieldsTest, ListsBaseFieldsFirstAndEveryRegisteredFieldHasAWriter) {
    std::vector<std::string> names;
    for (const FieldInfo* f : FillImage::staticClass().fields()) names.push_back(f->name);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "color");  // Image's, before FillImage's own
    // Exactly one "fill" also gives the order check below its meaning: were it missing, find()
    // would return end() and "color" would still compare as earlier.
    EXPECT_EQ(std::count(names.begin(), names.end(), "fill"), 1);
    EXPECT_LT(std::find(names.begin(), names.end(), "color"), std::find(names.begin(), names.end(), "fill"));

    // The game's classes are linked in too: a new field type without a writer
    // shows up here by name instead of as "(not shown)" in someone's dump.
    std::vector<std::string> unwritten;
    // Asking each class for its fields goes through inherited ones too, so one base field without
    // a writer is reported under every class that has it.
    for (const ClassInfo* c : ClassInfo::all())
        for (const FieldInfo* f : c->fields())
            if (!f->print) unwritten.push_back(c->name() + "." + f->name);
    // Comparing with an empty list, instead of testing empty(), makes a failure print the
    // Class.field names.
    EXPECT_EQ(unwritten, std::vector<std::string>{});
    // Keeps the check above from passing on an empty or nearly empty registry, as it would if the
    // classes were not linked in.
    EXPECT_GT(ClassInfo::all().size(), 60u);
}

}  // namespace
