/*
 * Answers three driver commands with text taken from the live scenes. The parse functions check a
 * script line and leave its parts in the Command; the matching run functions read them back, so
 * both sides must agree on what text, text2, hasArg and words hold. A run function calls needBoot
 * first, then looks through the runtime's objects and answers through Session::say. Names that
 * lead nowhere end in a DriverError that lists what does exist where it can. The value writers
 * append to a string, so the small helpers at the top wrap them into expressions.
 */
#include "driver/state_dump.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/session.h"
#include "engine/audio/sound_source.h"
#include "engine/motion/motion_system.h"
#include "engine/object.h"

namespace engine::driver {
namespace {

// A class or field name: no dot, slash or star (which would be a path or a pattern).
bool plainWord(std::string_view s) {
    // Catches a missing half around the dot: "Mover." leaves an empty field name and ".speed" an
    // empty component name.
    if (s.empty()) return false;
    for (char ch : s)
        if (ch == '.' || ch == '/' || ch == '*') return false;
    return true;
}

// An empty list reads "none", so an error message still says something between its brackets.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// Every object of the loaded scenes (active, then Persistent), parents before
// children, on an explicit stack: a level holds thousands.
template <class Visit>
void forEachLoaded(Runtime& rt, Visit&& visit) {
    // One stack serves both scenes, since it is empty again before the next scene's roots go on.
    std::vector<Object*> stack;
    for (Scene* s : {rt.activeScene(), &rt.persistentScene()}) {
        if (!s) continue;
        // Pushed from last to first so that they pop in scene order. With roots A and B, A pops
        // first and its children land on top of B, so A's whole subtree is visited before B.
        for (std::size_t i = s->rootCount(); i-- > 0;) stack.push_back(s->root(i));
        while (!stack.empty()) {
            Object* o = stack.back();
            stack.pop_back();
            visit(*o);
            // The children are read after the visit, so the object must still exist when visit
            // returns.
            for (std::size_t i = o->childCount(); i-- > 0;) stack.push_back(o->child(i));
        }
    }
}

// The writers append to a string they are given; this hands them a fresh one and returns it, so a
// written value can stand in a return statement.
std::string value(auto write) {
    std::string out;
    write(out);
    return out;
}

const char* easeName(Ease e) {
    switch (e) {
        case Ease::Linear: return "linear";
        case Ease::InQuad: return "inQuad";
        case Ease::OutQuad: return "outQuad";
        case Ease::InOutQuad: return "inOutQuad";
        case Ease::InOutSine: return "inOutSine";
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // warns about unhandled enumerators can point here when Ease grows.
    return "?";
}

std::string tweens(Runtime& rt, const Object& o) {
    std::string out = "[";
    for (const TweenRecord* t : rt.system<MotionSystem>().tweensOn(o)) {
        // Longer than the opening bracket means a record is already written, so a comma is due.
        if (out.size() > 1) out += ", ";
        // There are two layouts: a jump carries its jumps and jumpPower as well, and any other
        // kind is written as a scale.
        bool jump = t->kind == TweenRecord::Kind::Jump;
        out += jump ? "{\"kind\": \"jump\", \"to\": " : "{\"kind\": \"scale\", \"to\": ";
        FieldWriter<Vec3>::write(t->to, out);
        if (jump) {
            out += ", \"jumps\": " + std::to_string(t->jumps) + ", \"jumpPower\": ";
            detail::writeFloat(t->jumpPower, out);
        }
        out += ", \"seconds\": ";
        detail::writeFloat(t->seconds, out);
        out += std::string(", \"ease\": \"") + easeName(t->ease) + "\", \"yoyo\": " + (t->yoyo ? "true" : "false");
        // Summed from float frame steps: shown at float precision.
        out += ", \"elapsed\": ";
        detail::writeFloat(static_cast<float>(t->elapsed), out);
        out += '}';
    }
    return out + "]";
}

// The object's own state, under the keys a scene file gives it (and the world
// values beside the local ones).
constexpr std::string_view kObjectKeys[] = {"name",          "active",   "activeInHierarchy", "tag",   "position",
                                            "worldPosition", "rotation", "worldRotation",     "scale", "tweens"};

// The last return serves "tweens" and also any key not tested above. Callers must therefore pass a
// key from kObjectKeys, and a key added to that list needs its own branch here or it would print
// the tweens.
std::string objectValue(Runtime& rt, const Object& o, std::string_view key) {
    if (key == "name") return value([&](std::string& s) { detail::writeText(o.name(), s); });
    if (key == "active") return o.activeSelf() ? "true" : "false";
    if (key == "activeInHierarchy") return o.activeInHierarchy() ? "true" : "false";
    if (key == "tag") return value([&](std::string& s) { detail::writeText(o.tag(), s); });
    if (key == "position") return value([&](std::string& s) { FieldWriter<Vec3>::write(o.localPosition(), s); });
    if (key == "worldPosition") return value([&](std::string& s) { FieldWriter<Vec3>::write(o.position(), s); });
    if (key == "rotation") return value([&](std::string& s) { FieldWriter<Quat>::write(o.localRotation(), s); });
    if (key == "worldRotation") return value([&](std::string& s) { FieldWriter<Quat>::write(o.rotation(), s); });
    if (key == "scale") return value([&](std::string& s) { FieldWriter<Vec3>::write(o.localScale(), s); });
    return tweens(rt, o);
}

bool isObjectKey(std::string_view key) {
    for (std::string_view k : kObjectKeys)
        if (k == key) return true;
    return false;
}

// A plain component has no switch of its own: it always acts, so it reads enabled.
bool enabled(const Component& c) { return c.asBehaviour() ? c.asBehaviour()->enabled() : true; }

std::string fieldValue(const Component& c, const FieldInfo& f) {
    // A field may come without a print function; it is still listed, with this text in place of a
    // value.
    if (!f.print) return "(not shown)";
    return value([&](std::string& s) { f.print(&c, s); });
}

std::vector<std::string> fieldNames(const ClassInfo& type) {
    // Put in by hand, because runObjectDump answers "enabled" itself before it looks into the
    // class's fields.
    std::vector<std::string> names{"enabled"};
    for (const FieldInfo* f : type.fields()) names.push_back(f->name);
    return names;
}

}  // namespace

// Splits "Mover.speed" into text2 "Mover" and words[0] "speed". Without a third word text2 stays
// empty, which runObjectDump takes as a request for the whole object.
void parseObjectDump(const ScriptLine& line, Command& c) {
    if (line.size() != 2 && line.size() != 3) line.failUsage();
    c.text = line[1];
    if (line.size() == 2) return;
    const std::string& what = line[2];
    auto dot = what.find('.');
    // Without a dot, find gives npos and substr takes the whole word.
    c.text2 = what.substr(0, dot);
    if (dot != std::string::npos) {
        // Set even when nothing follows the dot, so "Mover." is refused below instead of passing
        // for "Mover".
        c.hasArg = true;
        // Cut at the first dot only: "A.b.c" leaves "b.c", which plainWord then refuses.
        c.words.push_back(what.substr(dot + 1));
    }
    if (!plainWord(c.text2) || (c.hasArg && !plainWord(c.words[0])))
        line.fail("inspect names COMPONENT or COMPONENT.FIELD after the path, found \"" + what + "\"");
}

void runObjectDump(Session& session, const Command& c) {
    session.needBoot();
    Runtime& rt = session.runtime();
    Object& o = session.objectAt(c.text);
    auto say = [&](const std::string& key, const std::string& v) { session.say("inspect " + c.text + " " + key + "=" + v); };

    if (c.text2.empty()) {
        for (std::string_view key : kObjectKeys) say(std::string(key), objectValue(rt, o, key));
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            const Component& comp = *o.component(i);
            // The summary gives one switch line per living component; field values come only when
            // a component is named.
            if (comp.alive()) say(comp.classInfo().name() + ".enabled", enabled(comp) ? "true" : "false");
        }
        return;
    }
    // An object key wins over a component class of the same name, but only without a dot:
    // "position.x" goes on to the component lookup.
    if (!c.hasArg && isObjectKey(c.text2)) {
        say(c.text2, objectValue(rt, o, c.text2));
        return;
    }

    const ClassInfo* type = ClassInfo::find(c.text2);
    // A registered class that is no component gets the same answer as an unknown name.
    if (!type || !type->isA(Component::staticClass())) throw DriverError("unknown component " + c.text2);
    const Component* comp = o.getComponent(*type);
    if (!comp) {
        std::vector<std::string> has;
        for (std::size_t i = 0; i < o.componentCount(); ++i) has.push_back(o.component(i)->classInfo().name());
        throw DriverError(c.text + " has no " + c.text2 + " (its components: " + joined(has) + ")");
    }
    // A base class named finds the derived component; its fields are all there.
    const ClassInfo& actual = comp->classInfo();
    // Lines carry the name as it was typed, even when a derived component was found for it.
    const std::string prefix = c.text2 + ".";
    if (c.hasArg) {
        const std::string& name = c.words[0];
        if (name == "enabled") {
            say(prefix + name, enabled(*comp) ? "true" : "false");
            return;
        }
        const FieldInfo* f = actual.field(name);
        if (!f)
            throw DriverError(actual.name() + " has no field " + name + " (its fields: " + joined(fieldNames(actual)) +
                              ")");
        say(prefix + name, fieldValue(*comp, *f));
        return;
    }
    say(prefix + "enabled", enabled(*comp) ? "true" : "false");
    for (const FieldInfo* f : actual.fields()) say(prefix + f->name, fieldValue(*comp, *f));
}

void runSounds(Session& session, const Command&) {
    session.needBoot();
    std::size_t playing = 0;
    forEachLoaded(session.runtime(), [&](Object& o) {
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            const Component* comp = o.component(i);
            // The isA test is what makes the static_cast below valid.
            if (!comp->alive() || !comp->classInfo().isA(SoundSource::staticClass())) continue;
            auto* source = static_cast<const SoundSource*>(comp);
            if (!source->isPlaying()) continue;
            std::string volume, gain;
            detail::writeFloat(source->volume(), volume);
            // What reaches the ear: the source's volume times its bus and the listener's.
            detail::writeFloat(source->effectiveGain(), gain);
            char at[48];
            std::snprintf(at, sizeof at, "%.3f", source->time());
            session.say("sound " + o.path() + " clip=" + source->clip().name + " volume=" + volume +
                        " gain=" + gain + " loop=" + (source->loop() ? "1" : "0") + " at=" + at);
            ++playing;
        }
    });
    // Comes after the list and also when nothing plays, as "sounds 0".
    session.say("sounds " + std::to_string(playing));
}

void parseCount(const ScriptLine& line, Command& c) {
    line.need(2);
    const std::string& pattern = line[1];
    std::size_t segments = 0;
    // The <= lets a trailing slash yield one more, empty segment: "Main/" has size 5, the second
    // round starts at 5 and is refused. An empty pattern fails the same way in the first round.
    for (std::size_t start = 0; start <= pattern.size(); ++segments) {
        // min turns npos into the end of the pattern, so start becomes size + 1 after the last
        // segment and the loop ends.
        std::size_t end = std::min(pattern.find('/', start), pattern.size());
        std::string_view seg = std::string_view(pattern).substr(start, end - start);
        if (seg.empty()) line.fail("count takes SCENE/NAME/..., each name written or *, found \"" + pattern + "\"");
        if (seg != "*" && seg.find('*') != std::string_view::npos)
            line.fail("a * in a count path stands for a whole name, found \"" + std::string(seg) + "\"");
        start = end + 1;
    }
    // countMatching reads the second segment without asking, so a scene name alone must not get
    // through.
    if (segments < 2) line.fail("count takes SCENE/NAME/..., found \"" + pattern + "\"");
    c.text = pattern;
}

// Expects a pattern that parseCount accepts, with at least two segments. The segments are views
// into the pattern, so it must outlive the call.
std::size_t countMatching(Runtime& rt, std::string_view pattern) {
    std::vector<std::string_view> segs;
    for (std::size_t start = 0; start <= pattern.size();) {
        std::size_t end = std::min(pattern.find('/', start), pattern.size());
        segs.push_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    auto matches = [](std::string_view seg, const std::string& name) { return seg == "*" || seg == name; };
    // One level of the tree at a time: every object is looked at once at most.
    std::vector<Object*> level, next;
    bool sceneFound = false;
    std::vector<std::string> loaded;
    for (Scene* s : {rt.activeScene(), &rt.persistentScene()}) {
        if (!s) continue;
        loaded.push_back(s->name());
        if (!matches(segs[0], s->name())) continue;
        // Set before the roots are compared: a loaded scene with no matching root counts 0 rather
        // than raising an error.
        sceneFound = true;
        for (std::size_t i = 0; i < s->rootCount(); ++i)
            if (matches(segs[1], s->root(i)->name())) level.push_back(s->root(i));
    }
    if (!sceneFound) throw DriverError("no loaded scene " + std::string(segs[0]) + " (loaded: " + joined(loaded) + ")");
    for (std::size_t k = 2; k < segs.size(); ++k) {
        next.clear();
        for (Object* o : level)
            for (std::size_t i = 0; i < o->childCount(); ++i)
                if (matches(segs[k], o->child(i)->name())) next.push_back(o->child(i));
        level.swap(next);
    }
    std::size_t n = 0;
    // Activity is tested only on the final level; the walk itself also passes through inactive
    // objects.
    for (Object* o : level) n += o->activeInHierarchy() && !o->destroyed() ? 1 : 0;
    return n;
}

void runCount(Session& session, const Command& c) {
    session.needBoot();
    session.say("count " + c.text + "=" + std::to_string(countMatching(session.runtime(), c.text)));
}

}  // namespace engine::driver
