// What the page itself asks of the game (web/pwa.js): the progress panel's
// export and import, and the game held while the page is hidden.
//
//   peekaboo_export_progress()      the store as a progress code ("" when it
//                                   does not fit one)
//   peekaboo_progress_file()        the store as a progress file's JSON text
//   peekaboo_import_progress(text)  replaces the store with a code's or a
//                                   file's: "" once done (the page then
//                                   reloads, so every scene reads the new
//                                   store), else why not, the store unchanged
//   peekaboo_set_hidden(hidden)     1: the store saved, the sound held and the
//                                   frame loop stopped; 0: all going on again
//   peekaboo_hidden()               1 while held so
//
// Returned texts stay valid until the next call.
#include <emscripten/emscripten.h>

#include <string>

#include "app/background.h"
#include "engine/audio/audio_system.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"
#include "prefs/progress_code.h"

namespace {

bool heldHidden = false;

engine::PrefStore* store() {
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    return rt ? rt->services().prefs : nullptr;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_export_progress() {
    static std::string out;
    engine::PrefStore* prefs = store();
    out = prefs ? engine::prefs::encodeProgressCode(prefs->entries()) : std::string();
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_progress_file() {
    static std::string out;
    engine::PrefStore* prefs = store();
    out = prefs ? engine::prefs::progressFileText(prefs->entries(), engine::prefs::utcStamp()) : std::string();
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* peekaboo_import_progress(const char* text) {
    static std::string out;
    engine::PrefStore* prefs = store();
    if (!prefs) return out.assign("the game has not started").c_str();
    engine::prefs::ProgressRead read = engine::prefs::readProgress(text ? text : "");
    if (!read.ok) return out.assign(read.error).c_str();
    out.clear();
    engine::prefs::replaceStore(*prefs, read.values, out);
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void peekaboo_set_hidden(int hidden) {
    engine::Runtime* rt = engine::Runtime::tryCurrent();
    if (!rt || (hidden != 0) == heldHidden) return;
    heldHidden = hidden != 0;
    if (heldHidden) {
        engine::app::enterBackground(*rt);
        emscripten_pause_main_loop();
    } else {
        engine::app::leaveBackground(*rt);
        emscripten_resume_main_loop();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE int peekaboo_hidden() { return heldHidden ? 1 : 0; }
