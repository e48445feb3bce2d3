// libFuzzer target: any bytes as a driver script. The parser must answer with
// a ScriptError or commands whose numbers are in their ranges, never crash or
// hang.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& c : engine::driver::parseScript(text)) {
            // Every number the driver turns into frames, counts or sizes is
            // finite and in range once parsed.
            if (!std::isfinite(c.number) || !std::isfinite(c.number2)) std::abort();
            using engine::driver::Op;
            if ((c.op == Op::Wait || c.op == Op::Frames || c.op == Op::Memory) && (c.number < 0 || c.number > 1e7))
                std::abort();
            if (c.op == Op::Stick && (std::fabs(c.number) > 1 || std::fabs(c.number2) > 1)) std::abort();
            // A screenshot's name becomes a file in the data folder: never a path.
            if (c.op == Op::Screenshot && (c.text.empty() || c.text.find_first_of("/\\.") != std::string::npos))
                std::abort();
            // A count's pattern is SCENE/NAME/... with no empty name, which its
            // matcher relies on.
            if (c.op == Op::Count && (c.text.find('/') == std::string::npos || c.text.find("//") != std::string::npos ||
                                      c.text.front() == '/' || c.text.back() == '/'))
                std::abort();
        }
    } catch (const engine::driver::ScriptError&) {
    }
    return 0;
}
