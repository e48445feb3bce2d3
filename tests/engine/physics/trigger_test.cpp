// Trigger volumes against bodies: one contact per entry, both sides told, tags
// for the game's filters, inactive sides ignored, and the overlap geometry.
#include <gtest/gtest.h>

#include "engine/physics/physics_system.h"
#include "engine/physics/trigger_volume.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::Vec3;
using test::Probe;
using Events = std::vector<std::string>;

namespace test {

// A finish line as the game writes one: reacts to two tags, ignores the rest.
class TagFilter : public engine::Behaviour {
    ENGINE_COMPONENT(TagFilter)
public:
    TagFilter() = default;
    static std::vector<std::string> seen;
    void onTrigger(Object& other) override {
        if (other.compareTag("Father") || other.compareTag("Baby")) seen.push_back(other.tag());
    }
};
std::vector<std::string> TagFilter::seen;
ENGINE_REGISTER(TagFilter, engine::Behaviour) {}

}  // namespace test

namespace {

class Triggers : public test::RuntimeTest {
protected:
    Triggers() { test::TagFilter::seen.clear(); }

    // A finish box 4 x 2 x 1 at z = 10, a sphere racer at the origin and a box
    // racer far away.
    void loadTrack(const std::string& finishExtra = "", const std::string& racerExtra = "") {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Finish", "position": [0, 0, 10], )" + finishExtra + R"(
            "components": [ { "class": "TriggerVolume", "shape": "box", "size": [4, 2, 1] },
                            { "class": "Probe", "label": "finish" }, { "class": "TagFilter" } ] },
          { "name": "Father", "tag": "Father", )" + racerExtra + R"(
            "components": [ { "class": "Body", "shape": "sphere", "radius": 0.5 },
                            { "class": "Probe", "label": "father" } ] },
          { "name": "Cat", "tag": "Untagged", "position": [0, 0, -50],
            "components": [ { "class": "Body", "size": [1, 1, 1] } ] }
        ] })");
        load("Main");
        Probe::events.clear();
    }

    Events triggers() const {
        Events out;
        for (const auto& e : Probe::events)
            if (e.find(":trigger:") != std::string::npos) out.push_back(e);
        return out;
    }

    void moveTo(const std::string& path, Vec3 p) { find(path).setPosition(p); }
};

TEST_F(Triggers, OneContactPerEntryToldToBothSides) {
    loadTrack();
    moveTo("Main/Father", {0, 0, 9.7f});  // the sphere reaches into the box
    frames(1);
    EXPECT_EQ(triggers(), (Events{"finish:trigger:Father", "father:trigger:Finish"}));

    // Staying inside, even moving within, reports nothing more.
    Probe::events.clear();
    moveTo("Main/Father", {1, 0, 10});
    frames(5);
    EXPECT_TRUE(triggers().empty());

    // Leaving reports nothing; coming back is a new entry.
    moveTo("Main/Father", {0, 0, 20});
    frames(2);
    EXPECT_TRUE(triggers().empty());
    moveTo("Main/Father", {0, 0, 10});
    frames(1);
    EXPECT_EQ(triggers(), (Events{"finish:trigger:Father", "father:trigger:Finish"}));
}

TEST_F(Triggers, AlreadyInsideAtLoadEntersOnTheFirstStep) {
    loadTrack("", R"("position": [0, 0, 10],)");
    // The loading frame ran the physics step after the starts.
    EXPECT_TRUE(rt->system<engine::PhysicsSystem>().inside(*find("Main/Finish").get<engine::TriggerVolume>(),
                                                           *find("Main/Father").get<engine::Body>()));
    frames(3);
    EXPECT_TRUE(triggers().empty());  // and only once
}

TEST_F(Triggers, TagsReachTheGameFilter) {
    loadTrack();
    find("Main/Cat").setPosition({0, 0, 10});
    frames(1);
    EXPECT_TRUE(test::TagFilter::seen.empty());  // the untagged body is seen by the volume and dropped
    EXPECT_EQ(triggers(), (Events{"finish:trigger:Cat"}));
    find("Main/Father").setTag("Baby");
    moveTo("Main/Father", {0, 0, 10});
    frames(1);
    EXPECT_EQ(test::TagFilter::seen, (Events{"Baby"}));
}

// Each way of taking one side out of the step: nothing while it is out, and a
// contact as soon as it is back while the pair still overlaps.
TEST_F(Triggers, InactiveSidesGiveNothingAndComeBackAsNewContacts) {
    struct Case {
        const char* name;
        std::function<void(Object& finish, Object& father, bool on)> set;
    };
    const Case cases[] = {
        {"volume disabled", [](Object& f, Object&, bool on) { f.get<engine::TriggerVolume>()->setEnabled(on); }},
        {"volume object inactive", [](Object& f, Object&, bool on) { f.setActive(on); }},
        {"body disabled", [](Object&, Object& b, bool on) { b.get<engine::Body>()->setEnabled(on); }},
        {"body object inactive", [](Object&, Object& b, bool on) { b.setActive(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadTrack();
        Object& finish = find("Main/Finish");
        Object& father = find("Main/Father");
        c.set(finish, father, false);
        moveTo("Main/Father", {0, 0, 10});
        frames(3);
        EXPECT_TRUE(triggers().empty());

        c.set(finish, father, true);
        frames(1);
        EXPECT_EQ(triggers().size(), 2u);

        // Taken out while inside and put back: the pair was forgotten, so it enters again.
        Probe::events.clear();
        c.set(finish, father, false);
        frames(1);
        c.set(finish, father, true);
        frames(1);
        EXPECT_EQ(triggers().size(), 2u);
        Probe::events.clear();
    }
}

TEST_F(Triggers, DestroyedBodyIsForgottenAndItsSlotStartsClean) {
    loadTrack();
    moveTo("Main/Father", {0, 0, 10});
    frames(1);
    auto& physics = rt->system<engine::PhysicsSystem>();
    EXPECT_EQ(physics.bodyCount(), 2u);
    rt->destroy(find("Main/Father"));
    frames(1);
    EXPECT_EQ(physics.bodyCount(), 1u);

    // A new body, made inside the volume, takes the freed slot and still enters.
    Probe::events.clear();
    Object& baby = rt->createObject("Baby");
    baby.setTag("Baby");
    baby.setPosition({0, 0, 10});
    baby.add<engine::Body>();
    frames(1);
    EXPECT_EQ(triggers(), (Events{"finish:trigger:Baby"}));
    EXPECT_EQ(test::TagFilter::seen, (Events{"Father", "Baby"}));
}

TEST_F(Triggers, BodyFollowsItsMovingParent) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Finish", "position": [0, 0, 10],
        "components": [ { "class": "TriggerVolume", "size": [4, 2, 1] }, { "class": "Probe", "label": "finish" } ] },
      { "name": "Racer", "children": [
          { "name": "Hips", "position": [0, 1, 0], "tag": "Father",
            "components": [ { "class": "Body", "shape": "sphere", "radius": 0.2 } ] } ] }
    ] })");
    load("Main");
    Probe::events.clear();
    for (int i = 1; i <= 20 && triggers().empty(); ++i) {
        find("Main/Racer").setPosition({0, 0, i * 0.5f});
        frames(1);
    }
    EXPECT_EQ(triggers(), (Events{"finish:trigger:Hips"}));
    EXPECT_NEAR(find("Main/Racer").position().z, 9.5f, 1e-4);  // the first step that reaches the box
}

TEST_F(Triggers, ABodyOnTheVolumesOwnObjectIsNotAContact) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Both", "components": [ { "class": "TriggerVolume" }, { "class": "Body" },
                                        { "class": "Probe", "label": "both" } ] }
    ] })");
    load("Main");
    frames(2);
    EXPECT_TRUE(triggers().empty());
}

TEST_F(Triggers, UnknownShapeIsALoadErrorNamingTheField) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Finish", "components": [ { "class": "TriggerVolume", "shape": "cylinder" } ] }
    ] })");
    load("Main");
    EXPECT_TRUE(log.contains("TriggerVolume.shape"));
    EXPECT_TRUE(log.contains("expected \"box\" or \"sphere\", found \"cylinder\""));
}

// ---------------------------------------------------------------------------
// Geometry

using engine::Mat4;
using engine::Quat;
using engine::WorldShape;

TEST(TriggerShapes, OverlapCases) {
    const Mat4 id;
    const Mat4 turned = Mat4::trs({}, Quat::euler({0, 45, 0}), Vec3::one());
    const Mat4 stretched = Mat4::trs({}, {}, {4, 1, 1});
    const Mat4 mirrored = Mat4::trs({}, {}, {-1, 1, 1});
    struct Case {
        const char* name;
        WorldShape a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"spheres apart", WorldShape::sphere(id, {}, 1), WorldShape::sphere(id, {2.1f, 0, 0}, 1), false},
        {"spheres touching", WorldShape::sphere(id, {}, 1), WorldShape::sphere(id, {2, 0, 0}, 1), true},
        {"boxes apart on x", WorldShape::box(id, {}, {2, 2, 2}), WorldShape::box(id, {2.1f, 0, 0}, {2, 2, 2}), false},
        {"boxes crossing", WorldShape::box(id, {}, {2, 2, 2}), WorldShape::box(id, {1.5f, 1.5f, 0}, {2, 2, 2}), true},
        // A box turned 45 degrees reaches 1.414 along x, but its face keeps it off the
        // diagonal where its bounding box would still reach.
        {"turned box reaches further", WorldShape::box(turned, {}, {2, 2, 2}),
         WorldShape::box(id, {2.3f, 0, 0}, {2, 2, 2}), true},
        {"turned box misses the corner", WorldShape::box(turned, {}, {2, 2, 2}),
         WorldShape::box(id, {2.2f, 0, 2.2f}, {2, 2, 2}), false},
        // Edge against edge: no face axis separates these, only the edge cross products.
        {"edges apart", WorldShape::box(Mat4::trs({}, Quat::euler({45, 0, 0}), Vec3::one()), {}, {2, 2, 2}),
         WorldShape::box(Mat4::trs({1.7f, 1.7f, 1.7f}, Quat::euler({0, 45, 0}), Vec3::one()), {}, {2, 2, 2}), false},
        {"edges crossing", WorldShape::box(Mat4::trs({}, Quat::euler({45, 0, 0}), Vec3::one()), {}, {2, 2, 2}),
         WorldShape::box(Mat4::trs({1.55f, 1.55f, 1.55f}, Quat::euler({0, 45, 0}), Vec3::one()), {}, {2, 2, 2}),
         true},
        {"sphere beside a box face", WorldShape::box(id, {}, {2, 2, 2}), WorldShape::sphere(id, {1.4f, 0, 0}, 0.5f),
         true},
        {"sphere off a box corner", WorldShape::box(id, {}, {2, 2, 2}),
         WorldShape::sphere(id, {1.4f, 1.4f, 1.4f}, 0.5f), false},
        {"scale stretches a box", WorldShape::box(stretched, {}, {1, 1, 1}), WorldShape::sphere(id, {2.2f, 0, 0}, 0.3f),
         true},
        {"scale grows a sphere by its largest axis", WorldShape::sphere(stretched, {}, 0.5f),
         WorldShape::sphere(id, {0, 2.2f, 0}, 0.3f), true},
        {"centre offset is in the object's space", WorldShape::box(stretched, {1, 0, 0}, {1, 1, 1}),
         WorldShape::sphere(id, {4, 0, 0}, 0.1f), true},
        {"mirrored scale keeps its size", WorldShape::box(mirrored, {}, {2, 2, 2}),
         WorldShape::sphere(id, {1.2f, 0, 0}, 0.3f), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::overlaps(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(engine::overlaps(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

}  // namespace
