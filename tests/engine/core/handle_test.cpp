// Handles: empty after destroy, never matching a reused slot, and a catchable
// error when an empty one is used.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::Ref;

namespace {

class Handles : public test::RuntimeTest {};

TEST_F(Handles, ReadEmptyAfterDestroyEvenWhenTheSlotIsReused) {
    writeFile("Main.scene", R"({ "objects": [] })");
    load("Main");
    Object& a = rt->createObject("A");
    Ref<Object> ref(&a);
    Ref<test::Probe> probe(a.add<test::Probe>());
    ASSERT_TRUE(ref);
    rt->destroy(a);
    frames(1);
    // New things take the freed slots; the old handles still read empty.
    for (int i = 0; i < 8; ++i) rt->createObject("B" + std::to_string(i)).add<test::Probe>();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_EQ(ref.get(), nullptr);
    try {
        probe->Bump();
        FAIL();
    } catch (const engine::MissingReference& e) {
        EXPECT_NE(std::string(e.what()).find("test::Probe no longer exists"), std::string::npos) << e.what();
    }
}

TEST_F(Handles, CastToADerivedTypeOrEmpty) {
    writeFile("Main.scene", R"({ "objects": [] })");
    load("Main");
    Object& a = rt->createObject("A");
    Ref<engine::Component> c(a.add<test::Probe>());
    EXPECT_TRUE(c.as<test::Probe>());
    EXPECT_FALSE(c.as<engine::Button>());
}

}  // namespace
