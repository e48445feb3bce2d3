// libFuzzer target: any bytes as a cooked scene file. Its reader must refuse
// or replay every tree, never crash, hang or leak; the hashes are not checked
// here, so that the fuzzer reaches the table and the trees behind them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scene/scene_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::scene::CookedScenes cooked;
    std::string why;
    if (!cooked.openBytes(std::string(reinterpret_cast<const char*>(data), size), false, why)) return 0;
    for (const auto& entry : cooked.entries()) {
        rapidjson::Document doc;
        std::shared_ptr<const std::string> keep;
        if (!cooked.replay(entry, doc, keep, why)) continue;
        // A replayed tree is walked as a parsed one would be.
        (void)engine::scene::repeatedKey(doc);
        (void)engine::scene::dump(doc);
        (void)cooked.find(entry.path, entry.stamp);
    }
    return 0;
}
