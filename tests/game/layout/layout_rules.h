// The layout rules every screen of the game keeps, checked on the driver's
// `widgets` dump (see the README's driver table):
//
//   - nothing drawn or pressed lies under an ad unit (a backdrop may: the ads
//     are drawn over it);
//   - no two texts overlap, and no later widget covers a text;
//   - text is at least 14 px (a caption 12 px) on a phone's 390 px side,
//     growing with the screen's shorter side past 720 px;
//   - a press target is at least 44 x 44 px;
//   - text and press targets stay on the screen.
//
// Widgets under a later dimmer (a backdrop drawn over them: a panel opened on
// top) are not read or pressed meanwhile and are left out. A dump taken while
// a full-screen ad covers the game is itself a problem: the walk took it at
// the wrong moment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace layout {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Widget {
    std::string path;
    Box rect;
    bool text = false;
    float textSize = 0;
    bool caption = false;
    bool hasInk = false;
    Box ink;  // the letters' box, when the dump measured it
    bool image = false;
    bool button = false;
    bool backdrop = false;
};

struct Ad {
    std::string format;
    Box rect;
};

// One `widgets` dump.
struct Screen {
    std::string label;
    int width = 0, height = 0;
    std::vector<Widget> widgets;
    std::vector<Ad> ads;
};

struct Problem {
    std::string screen;  // "390x844 menu"
    std::string path;    // the widget, or empty for the screen as a whole
    std::string reason;
};

struct Limits {
    float text = 14;
    float caption = 12;
    float target = 44;
};

// The limits on a screen of this size.
Limits limitsFor(int width, int height);

// Every dump in a driver's output; lines that are not the dump's are skipped.
// A dump line that does not read, or a driver error line, is a problem.
std::vector<Screen> readDumps(std::string_view output, std::vector<Problem>& problems);

// Every rule broken on the screen.
std::vector<Problem> check(const Screen& screen);

// "390x844 menu MainMenu/Panel/Title: reason"
std::string describe(const Problem& p);

}  // namespace layout
