// libFuzzer target: any bytes as prefs.json. The store must load them (or set
// them aside) without crashing or hanging, and whatever it then saves must read
// back as the same entries: a store that cannot read what it wrote loses
// progress at the next start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <unistd.h>

#include "engine/log.h"
#include "engine/pref_store.h"
#include "support/same_store.h"

namespace {

namespace fs = std::filesystem;

int errorLines = 0;
// The folder's name as plain bytes, still there for the clean-up at exit when
// every static object is gone.
char folderName[4096];

// One folder for the whole run, emptied between inputs. In memory where the
// system has such a folder: every input is saved, and synced.
const fs::path& folder() {
    static const fs::path dir = [] {
        engine::log::addSink([](engine::LogLevel level, std::string_view) {
            if (level == engine::LogLevel::Error) ++errorLines;
        });
        std::error_code ec;
        std::string base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
        std::snprintf(folderName, sizeof folderName, "%s/pref_store_fuzz.XXXXXX", base.c_str());
        if (!mkdtemp(folderName)) std::abort();
        // Gone with the run; an input that crashes it leaves the folder for a look.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folderName, ignored);
        });
        return fs::path(folderName);
    }();
    return dir;
}

void empty(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

// Bit for bit: the two zeros differ, and every NaN here was read as "nan".
bool sameEntries(const std::map<std::string, engine::PrefStore::Value>& a,
                 const std::map<std::string, engine::PrefStore::Value>& b) {
    return test_support::sameStore(a, b);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "pref_store_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = folder();
    const fs::path file = dir / "prefs.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::map<std::string, engine::PrefStore::Value> expected;
    {
        engine::PrefStore store(file);
        // The folder holds nothing else: no last good copy to fall back on.
        using Outcome = engine::PrefStore::LoadOutcome;
        const Outcome loaded = store.loadOutcome();
        if (loaded != Outcome::Loaded && loaded != Outcome::DroppedKeys && loaded != Outcome::SetAside)
            fail("the load says it did something no lone file can make it do");
        if ((loaded == Outcome::DroppedKeys) != (store.droppedKeys() != 0))
            fail("the load's outcome and its dropped keys disagree");
        for (const auto& [key, value] : store.entries()) {
            // Every entry reads back as what it holds, and as the fallback for
            // the other type.
            if (std::holds_alternative<int>(value)) {
                if (store.getInt(key, 1) != std::get<int>(value) || store.getFloat(key, 2.0f) != 2.0f)
                    fail("an int entry does not read as itself");
            } else if (store.getInt(key, 3) != 3 || !store.hasKey(key)) {
                fail("a float entry reads as an int");
            }
        }
        store.setInt("fuzz", static_cast<int>(size));
        store.setFloat("fuzz-float", 0.1f);
        store.save();
        store.flush();
        if (store.dirty()) {
            // Not written (the folder is in memory, so only a refused store):
            // nothing to read back.
            empty(dir);
            return 0;
        }
        expected = store.entries();
    }
    errorLines = 0;
    engine::PrefStore reread(file);
    if (errorLines != 0 || reread.loadOutcome() != engine::PrefStore::LoadOutcome::Loaded)
        fail("the store does not read the file it wrote");
    if (!sameEntries(reread.entries(), expected)) fail("the store reads back other entries than it wrote");
    empty(dir);
    return 0;
}
