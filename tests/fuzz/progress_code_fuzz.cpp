// libFuzzer target: any bytes as a pasted progress code or an imported
// progress file. Reading must refuse or accept them without crashing or
// hanging, a refusal must say why and carry nothing, and whatever is accepted
// must come back bit for bit through a code and a file of its own: an import
// that reads otherwise than it was exported would change a player's progress.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "prefs/progress_code.h"
#include "support/same_store.h"

namespace {

using engine::prefs::StoreValues;

// Every NaN reads back as the quiet one "nan" stands for.
bool same(const StoreValues& a, const StoreValues& b) {
    return test_support::sameStore(a, b, test_support::NaNs::AnyMatches);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "progress_code_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::prefs::ProgressRead read = engine::prefs::readProgress(text);
    if (!read.ok) {
        if (read.error.empty() || !read.values.empty()) fail("a refusal without a reason, or with values");
        return 0;
    }
    if (read.values.size() > engine::prefs::kMaxProgressKeys) fail("more keys accepted than a store may hold");
    std::string code = engine::prefs::encodeProgressCode(read.values);
    if (code.empty()) fail("accepted progress does not make a code");
    engine::prefs::ProgressRead again = engine::prefs::decodeProgressCode(code);
    if (!again.ok || !same(again.values, read.values)) fail("a code does not read back as its store");
    engine::prefs::ProgressRead file = engine::prefs::readProgress(engine::prefs::progressFileText(read.values, ""));
    if (!file.ok || !same(file.values, read.values)) fail("a progress file does not read back as its store");
    return 0;
}
