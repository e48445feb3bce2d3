#include "driver/progress_commands.h"

#include "app/background.h"
#include "driver/driver.h"
#include "driver/session.h"
#include "engine/audio/audio_system.h"
#include "prefs/progress_code.h"

namespace engine::driver {

void parseImportProgress(const ScriptLine& line, Command& c) {
    line.need(2);
    c.text = line[1];
}

void runExportProgress(Session& s, const Command&) {
    std::string code = prefs::encodeProgressCode(s.services().prefs.entries());
    if (code.empty()) throw DriverError("the store is too large for a progress code");
    s.say("export-progress " + code);
}

void runImportProgress(Session& s, const Command& c) {
    prefs::ProgressRead read = prefs::decodeProgressCode(c.text);
    if (!read.ok) {
        s.say("import-progress refused: " + read.error + "; the store is unchanged");
        return;
    }
    std::string why;
    if (!prefs::replaceStore(s.services().prefs, read.values, why)) {
        s.say("import-progress refused: " + why);
        return;
    }
    std::string line = "import-progress: " + std::to_string(read.values.size()) + " keys imported";
    Scene* active = s.booted ? s.runtime().activeScene() : nullptr;
    if (active) {
        // What the scene's behaviours read at their start (the coins shown,
        // the levels open) comes from the new store once it loads again; the
        // time scale goes back to 1 first, as every scene switch of the game's.
        s.runtime().setTimeScale(1);
        s.runtime().loadScene(active->name());
        line += "; reloading " + active->name();
    }
    s.say(line);
}

void parseHidden(const ScriptLine& line, Command& c) {
    line.need(2);
    line.oneOf(1, {"on", "off"});
    c.text = line[1];
}

void runHidden(Session& s, const Command& c) {
    s.needBoot();
    const bool hide = c.text == "on";
    if (hide == s.hidden) throw DriverError(std::string("the game is already ") + (hide ? "hidden" : "shown"));
    s.hidden = hide;
    if (hide) app::enterBackground(s.runtime());
    else app::leaveBackground(s.runtime());
    s.say(std::string("hidden ") + c.text + (hide ? ": store saved, sound held, no frames run" : ": frames and sound go on"));
}

}  // namespace engine::driver
