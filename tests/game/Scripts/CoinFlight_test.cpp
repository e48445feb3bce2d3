// Coins flying from the prize into the coin counter: they leave from the prize,
// end on the counter whatever the screen's size, and the counter pops as the
// first one lands.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/pointer_router.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text.h"
#include "support/test_runtime.h"

namespace {

// Lays out a prize at the middle of the canvas, a counter in a corner and a hidden Flight object
// that carries two coins. Activating Flight launches the coins, after which the test steps frames
// and compares screen rectangles, so screen has to be set before at() is called.
class CoinFlightTest : public test::RuntimeTest {
protected:
    // Flight is inactive in the scene, so loading launches nothing and the test picks the moment.
    // The counter's centre sits 30 + 250 / 2 = 155 canvas units in from the right edge, so its
    // place on screen depends on the screen's size.
    void SetUp() override {
        RuntimeTest::SetUp();
        writeFile("T.scene", R"({ "scene": "T", "objects": [
          { "name": "Canvas", "components": [ { "class": "UiRoot", "referenceResolution": [1920, 1080] } ],
            "children": [
            { "name": "Prize", "components": [ { "class": "RectLayout", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                "size": [200, 100] }, { "class": "Text", "text": "120" } ] },
            { "name": "Counter", "active": true, "components": [ { "class": "RectLayout", "anchorMin": [1, 0],
                "anchorMax": [1, 0], "pivot": [1, 0], "size": [250, 120], "offset": [-30, 30] },
                { "class": "Popup" } ] },
            { "name": "Flight", "active": false, "components": [
                { "class": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0] },
                { "class": "CoinFlight", "from": "/Canvas/Prize", "target": "/Canvas/Counter",
                  "coins": ["/Canvas/Flight/C0", "/Canvas/Flight/C1"], "amount": "/Canvas/Flight/Amount",
                  "amountFrom": "/Canvas/Prize", "landPulse": "/Canvas/Counter", "seconds": 0.6, "stagger": 0.1 } ],
              "children": [
                { "name": "Amount", "components": [ { "class": "RectLayout" }, { "class": "Text" } ] },
                { "name": "C0", "components": [ { "class": "RectLayout", "size": [60, 60] } ] },
                { "name": "C1", "components": [ { "class": "RectLayout", "size": [60, 60] } ] } ] } ] } ] })");
        load("T");
    }
    // Measures against the screen member, not against the size the router holds, so a test must
    // give both the same size.
    engine::PixelRect at(const char* path) {
        return find(path).get<engine::RectLayout>()->screenRect(screen);
    }
    engine::Vec2 screen;
};

// One landscape and one portrait size, because the counter hangs from a corner and the prize from
// the middle: the path between them changes with the screen's shape.
TEST_F(CoinFlightTest, CoinsLeaveThePrizeAndLandOnTheCounterAtEverySize) {
    for (engine::Vec2 size : {engine::Vec2{1280, 720}, engine::Vec2{390, 844}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        screen = size;
        rt->system<engine::PointerRouter>().setScreenSize(size);
        // In the second round Flight is still active from the first, and activating an active
        // object would not launch it again. In the first round this changes nothing.
        find("T/Canvas/Flight").setActive(false);
        find("T/Canvas/Flight").setActive(true);
        // The amount is taken from the prize's own text, "120", with a plus sign put in front. No
        // frame has run yet, so the text and the first coin's place are set by the activation
        // itself.
        EXPECT_EQ(find("T/Canvas/Flight/Amount").get<engine::Text>()->text, "+120");
        const engine::Vec2 prize = at("T/Canvas/Prize").center(), counter = at("T/Canvas/Counter").center();
        EXPECT_LT(std::hypot(at("T/Canvas/Flight/C0").center().x - prize.x, at("T/Canvas/Flight/C0").center().y - prize.y), 1)
            << "the first coin starts on the prize";
        // Each coin flies 0.6 - 2 x 0.1 = 0.4 s: the first lands after 24 frames, the second 6 later.
        frames(22);
        // 22 of the coin's 24 frames have passed. Asking for less than a quarter of the whole
        // distance leaves room for a flight that does not move at an even speed.
        const engine::Vec2 c0 = at("T/Canvas/Flight/C0").center();
        EXPECT_LT(std::hypot(c0.x - counter.x, c0.y - counter.y), std::hypot(prize.x - counter.x, prize.y - counter.y) / 4)
            << "nearly at the counter";
        // Makes 25 frames: one past the first coin's landing at 24 and five short of the second's
        // at 30.
        frames(3);
        EXPECT_FALSE(find("T/Canvas/Flight/C0").activeSelf()) << "landed";
        EXPECT_TRUE(find("T/Canvas/Flight/C1").activeSelf()) << "the second leaves later and lands later";
        // The pop shows as a scale below 1 only while it runs, so it is read right after the
        // landing.
        EXPECT_LT(find("T/Canvas/Counter").localScale().x, 0.99f) << "the counter pops as the first coin lands";
        // Makes 33 frames, three past the second landing.
        frames(8);
        EXPECT_FALSE(find("T/Canvas/Flight/C1").activeSelf());
    }
}

}  // namespace
