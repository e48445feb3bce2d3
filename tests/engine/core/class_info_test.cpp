// The class registry: a class is known by name from the start and described
// (its fields, operations, routines) once, at its first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"

namespace {

int baseDescribed = 0;
int derivedDescribed = 0;

class CountedBase : public engine::Behaviour {
    ENGINE_COMPONENT(CountedBase)
public:
    int count = 0;
    void Bump() { ++count; }
};

class CountedDerived : public CountedBase {
    ENGINE_COMPONENT(CountedDerived)
public:
    float share = 0;
};

}  // namespace

ENGINE_REGISTER(CountedBase, engine::Behaviour) {
    ++baseDescribed;
    c.field("count", &CountedBase::count);
    c.op("Bump", &CountedBase::Bump);
}

ENGINE_REGISTER(CountedDerived, CountedBase) {
    ++derivedDescribed;
    c.field("share", &CountedDerived::share);
}

namespace {

TEST(ClassInfoTest, AClassIsDescribedOnceAtItsFirstUseAndItsBasesWithIt) {
    const engine::ClassInfo* derived = engine::ClassInfo::find("CountedDerived");
    ASSERT_NE(derived, nullptr);
    // Known by name and place in the tree without being described.
    EXPECT_TRUE(derived->isA(CountedBase::staticClass()));
    EXPECT_EQ(derived->name(), "CountedDerived");
    EXPECT_EQ(baseDescribed + derivedDescribed, 0);

    // A field of the base asked of the derived class describes both.
    ASSERT_NE(derived->field("count"), nullptr);
    EXPECT_EQ(baseDescribed, 1);
    EXPECT_EQ(derivedDescribed, 1);

    std::vector<std::string> names;
    for (const engine::FieldInfo* f : derived->fields()) names.push_back(f->name);
    EXPECT_NE(std::find(names.begin(), names.end(), "share"), names.end());
    ASSERT_NE(derived->op("Bump"), nullptr);
    ASSERT_TRUE(derived->canCreate());
    auto made = derived->create();
    engine::Value none;
    derived->op("Bump")->invoke(*made, none);
    EXPECT_EQ(static_cast<CountedDerived&>(*made).count, 1);
    EXPECT_EQ(baseDescribed, 1);
    EXPECT_EQ(derivedDescribed, 1);
}

}  // namespace
