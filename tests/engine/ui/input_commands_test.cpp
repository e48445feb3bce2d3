// The driver's walking commands as scripts write them: held keys and the
// on-screen stick, and the lines it refuses.
#include <gtest/gtest.h>

#include "driver/script.h"

using engine::Key;
using engine::driver::keyFromName;
using engine::driver::Op;
using engine::driver::parseScript;
using engine::driver::ScriptError;

// Each script line becomes one command, in order. "keys none" yields an empty word list, and key
// names are case-sensitive: "W" is unknown.
TEST(InputCommands, KeysAndStickParse) {
    auto s = parseScript("keys w d\nkeys none\nstick -0.5 1\nstick 0 0\nkey up\n");
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].op, Op::Keys);
    EXPECT_EQ(s[0].words, (std::vector<std::string>{"w", "d"}));
    EXPECT_TRUE(s[1].words.empty());
    EXPECT_EQ(s[2].op, Op::Stick);
    EXPECT_EQ(s[2].number, -0.5);
    EXPECT_EQ(s[2].number2, 1);
    EXPECT_EQ(s[4].op, Op::Key);
    EXPECT_EQ(keyFromName("space"), Key::Space);
    EXPECT_EQ(keyFromName("W"), std::nullopt);
}

TEST(InputCommands, BadLinesAreRefused) {
    // Every entry is parsed alone, so one refusal cannot hide another. Stick axes must lie within
    // -1..1; nan needs its own care because it compares false with both limits. "w" is valid for
    // keys but not for key.
    for (const char* line : {"keys\n", "keys w jump\n", "keys none w\n", "stick 1\n", "stick 1.5 0\n",
                             "stick 0 -2\n", "stick x 0\n", "stick nan 0\n", "stick 0 0 0\n", "key w\n"}) {
        EXPECT_THROW(parseScript(line), ScriptError) << line;
    }
}
