/*
 * Turns the text dumps of on-screen widgets and ads into screens and judges each screen against
 * rules of size, overlap and visibility. The reader goes line by line: a header opens a screen,
 * and the widget and ad lines after it join the latest one. The check then works on one screen at
 * a time, with limits taken from its size. It relies on the order of the dump, since a later
 * widget counts as drawn over an earlier one. Unreadable lines become problems in the same list as
 * broken rules, so reading goes on past them.
 */
#include "layout_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace layout {
namespace {

// Rounded pixels in the dump: less than this much shared is no overlap.
constexpr float kSlack = 1.0f;

// The shared width and height are negative when the boxes lie apart. Both must exceed the slack: a
// box from 0 to 100 and one starting at 99 share 1 px and do not overlap, while a start at 98
// does.
bool overlaps(const Box& a, const Box& b) {
    float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > kSlack && h > kSlack;
}

// Each edge of the outer box may fall short by the slack, so a box of 718 x 1278 at 1, 1 still
// covers a 720 x 1280 screen.
bool covers(const Box& outer, const Box& inner) {
    return outer.x <= inner.x + kSlack && outer.y <= inner.y + kSlack && outer.x + outer.w + kSlack >= inner.x + inner.w &&
           outer.y + outer.h + kSlack >= inner.y + inner.h;
}

// On a screen 720 wide, a box that ends at 721 still passes and one that ends at 722 is cut off.
bool offScreen(const Box& b, int width, int height) {
    return b.x < -kSlack || b.y < -kSlack || b.x + b.w > static_cast<float>(width) + kSlack ||
           b.y + b.h > static_cast<float>(height) + kSlack;
}

// The slash test keeps "Menu/Playlist" from counting as a child of "Menu/Play". The longer-path
// test comes first, which keeps the index in range and makes a path not lie below itself.
bool isBelow(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

std::string boxText(const Box& b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0f %.0f %.0f %.0f", static_cast<double>(b.x), static_cast<double>(b.y),
                  static_cast<double>(b.w), static_cast<double>(b.h));
    return buf;
}

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// The whole word has to be a number: "12px" is refused, although out has already been set to 12.
// Callers must therefore go by the result and not by out.
bool readFloat(std::string_view s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The count is tested first, so no index runs past the words. After a failure the box may be
// partly filled; it must be read again or dropped.
bool readBox(const std::vector<std::string>& words, std::size_t at, Box& out) {
    return at + 4 <= words.size() && readFloat(words[at], out.x) && readFloat(words[at + 1], out.y) &&
           readFloat(words[at + 2], out.w) && readFloat(words[at + 3], out.h);
}

// Reads "10,20,30,40". The fourth number takes all that is left, so a fifth value makes the
// reading fail. The box is written only once all four are good.
bool readInk(std::string_view s, Box& out) {
    float v[4];
    for (int i = 0; i < 4; ++i) {
        auto comma = i < 3 ? s.find(',') : s.size();
        if (comma == std::string_view::npos || !readFloat(s.substr(0, comma), v[i])) return false;
        // After the last number there is no comma to step over, and removing one character more
        // than the view holds would be undefined.
        s.remove_prefix(std::min(s.size(), comma + 1));
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Runs of white space count as one gap, and a carriage return at the line's end disappears with
// them.
std::vector<std::string> split(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "# widget PATH X Y W H flags...": the path runs up to the four numbers, so
// a name with spaces still reads.
bool readWidget(const std::vector<std::string>& words, Widget& w) {
    // Tries each start in turn until four numbers follow one another. In "# widget Menu/Big Button
    // 10 20 100 50 button" the try at "Button" fails and the next succeeds, so the path becomes
    // "Menu/Big Button" and the words after the numbers are flags.
    for (std::size_t at = 3; at + 4 <= words.size(); ++at) {
        if (!readBox(words, at, w.rect)) continue;
        w.path = words[2];
        for (std::size_t i = 3; i < at; ++i) w.path += " " + words[i];
        for (std::size_t i = at + 4; i < words.size(); ++i) {
            const std::string& f = words[i];
            if (f.rfind("text=", 0) == 0) {
                // A size that does not read refuses the whole line, so no widget with a made-up
                // size reaches the rules.
                if (!readFloat(std::string_view(f).substr(5), w.textSize)) return false;
                w.text = true;
            } else if (f.rfind("ink=", 0) == 0) {
                if (!readInk(std::string_view(f).substr(4), w.ink)) return false;
                w.hasInk = true;
            } else if (f == "caption") w.caption = true;
            else if (f == "image") w.image = true;
            else if (f == "button") w.button = true;
            else if (f == "backdrop") w.backdrop = true;
            // Other words (slot, ...) say nothing the rules read.
        }
        return true;
    }
    return false;
}

}  // namespace

Limits limitsFor(int width, int height) {
    // Past a 720 px shorter side the screen is seen from further off: the
    // limits grow with it (21 px text at 1920 x 1080). Press targets are a
    // finger's size on every screen.
    float grow = std::max(1.0f, static_cast<float>(std::min(width, height)) / 720.0f);
    // The shorter side decides, so turning the screen changes nothing. At 1920 x 1080 the factor
    // is 1.5, which gives 21 for text and 18 for captions; at 720 or below it stays 1, which gives
    // 14 and 12.
    return {14 * grow, 12 * grow, 44};
}

// Adds to the caller's problem list without clearing it. The screens hold copies of their strings,
// so they may outlive the output text.
std::vector<Screen> readDumps(std::string_view output, std::vector<Problem>& problems) {
    std::vector<Screen> screens;
    std::size_t lineNo = 0;
    while (!output.empty()) {
        auto end = output.find('\n');
        std::string_view line = output.substr(0, end);
        // A last line without a newline empties the view, which ends the loop.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        ++lineNo;
        if (line.rfind("# error:", 0) == 0) {
            // The error belongs to no screen, so both names stay empty and describe prints the
            // reason alone.
            problems.push_back({"", "", "the walk stopped: " + std::string(line.substr(2))});
            continue;
        }
        // The space at the end of each prefix tells "widget" from "widgets" and guarantees that
        // the split line has a second word to look at. Other driver output is passed over
        // silently.
        if (line.rfind("# widgets ", 0) != 0 && line.rfind("# widget ", 0) != 0 && line.rfind("# ad ", 0) != 0) continue;
        auto words = split(line);
        auto bad = [&] { problems.push_back({"", "", "unreadable dump line " + std::to_string(lineNo) + ": " + std::string(line)}); };
        if (words[1] == "widgets") {
            Screen s;
            int w = 0, h = 0;
            if (words.size() < 3 || std::sscanf(words[2].c_str(), "%dx%d", &w, &h) != 2) {
                bad();
                continue;
            }
            s.width = w;
            s.height = h;
            if (words.size() > 3) s.label = words[3];
            screens.push_back(std::move(s));
            continue;
        }
        // A widget or ad ahead of the first readable header has no screen to join.
        if (screens.empty()) {
            bad();
            continue;
        }
        if (words[1] == "widget") {
            Widget widget;
            // Seven words are the least a widget needs: the mark, the kind, a path of one word and
            // four numbers.
            if (words.size() < 7 || !readWidget(words, widget)) bad();
            else screens.back().widgets.push_back(std::move(widget));
        } else {
            Ad ad;
            if (words.size() != 7 || !readBox(words, 3, ad.rect)) bad();
            else {
                ad.format = words[2];
                screens.back().ads.push_back(std::move(ad));
            }
        }
    }
    return screens;
}

// Gives the broken rules in widget order. One widget may break several and is then listed once for
// each.
std::vector<Problem> check(const Screen& s) {
    std::vector<Problem> out;
    const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + (s.label.empty() ? "" : " " + s.label);
    auto problem = [&](const std::string& path, const std::string& reason) { out.push_back({name, path, reason}); };
    for (const Ad& ad : s.ads)
        if (covers(ad.rect, {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)})) {
            // With such an ad up, every widget would be reported as lying under it, so this one
            // problem replaces them all.
            problem("", "a full-screen ad (" + ad.format + ") covers the game: take the dump once it has closed");
            return out;
        }
    const Limits limits = limitsFor(s.width, s.height);
    const auto& ws = s.widgets;
    // Under a dimmer drawn later: not read or pressed while it shows.
    std::vector<bool> shown(ws.size(), true);
    for (std::size_t j = 0; j < ws.size(); ++j) {
        // Only a widget that is both backdrop and image dims what is behind it. It hides the
        // widgets listed before it that it covers whole; itself, later ones and those that stick
        // out are still judged.
        if (!ws[j].backdrop || !ws[j].image) continue;
        for (std::size_t i = 0; i < j; ++i)
            if (covers(ws[j].rect, ws[i].rect)) shown[i] = false;
    }
    // The ink box, where the dump gives one, is the area of the letters themselves, so empty room
    // in a wide text box does not count as overlap.
    auto letters = [](const Widget& w) { return w.hasInk ? w.ink : w.rect; };
    for (std::size_t i = 0; i < ws.size(); ++i) {
        if (!shown[i]) continue;
        const Widget& w = ws[i];
        const bool drawn = w.text || w.image || w.button;
        const Box box = w.text ? letters(w) : w.rect;
        // A backdrop may run beneath an ad, and a widget that draws nothing has nothing to lose
        // there.
        if (drawn && !w.backdrop)
            for (const Ad& ad : s.ads)
                if (overlaps(box, ad.rect)) problem(w.path, "under the " + ad.format + " ad at " + boxText(ad.rect));
        if (w.text) {
            float least = w.caption ? limits.caption : limits.text;
            // The small allowance forgives rounding: against a limit of 14, a size of 13.96 passes
            // and 13.9 is reported.
            if (w.textSize + 0.05f < least)
                problem(w.path, "text of " + number(w.textSize) + " px, under the " + number(least) + " px of " +
                                    (w.caption ? "a caption" : "text") + " here");
            // Looks only at earlier texts, so each overlapping pair is reported once, under the
            // later widget.
            for (std::size_t j = 0; j < i; ++j)
                if (shown[j] && ws[j].text && overlaps(letters(ws[j]), box)) problem(w.path, "text overlaps the text of " + ws[j].path);
            for (std::size_t j = i + 1; j < ws.size(); ++j) {
                const Widget& o = ws[j];
                // Later images and buttons hide the text unless they are its own descendants or
                // backdrops. Plain texts are left to the loop above.
                if (!shown[j] || o.backdrop || !(o.image || o.button) || isBelow(o.path, w.path)) continue;
                if (overlaps(o.rect, box)) problem(w.path, "text covered by " + o.path + ", drawn over it");
            }
        }
        // One short side is enough to fail. The full box counts here and not the ink, since a
        // press lands on the whole button; 43.5 px still passes.
        if (w.button && (w.rect.w + 0.5f < limits.target || w.rect.h + 0.5f < limits.target))
            problem(w.path, "press target of " + number(w.rect.w) + "x" + number(w.rect.h) + " px, under " +
                                number(limits.target) + "x" + number(limits.target));
        // Images that are neither text nor button may hang over the edge without a report.
        if ((w.text || w.button) && offScreen(box, s.width, s.height)) problem(w.path, "cut off by the screen's edge at " + boxText(box));
    }
    return out;
}

// Gives "720x1280 Menu Canvas/Play: reason". Parts that are empty drop out together with their
// separators.
std::string describe(const Problem& p) {
    std::string where = p.screen;
    if (!p.path.empty()) where += (where.empty() ? "" : " ") + p.path;
    return (where.empty() ? "" : where + ": ") + p.reason;
}

}  // namespace layout
