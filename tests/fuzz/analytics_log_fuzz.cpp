// libFuzzer target: any bytes as an analytics log. The reader must count or
// skip every line, never crash or hang, and the page it writes must carry no
// markup from the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/analytics_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::report::AnalyticsSummary summary;
    engine::report::LogReader reader(summary);
    reader.readText(text, "analytics.jsonl");
    // Every line is either counted or named as skipped.
    if (summary.problems.size() > static_cast<std::size_t>(summary.lines)) std::abort();
    std::string page = engine::report::renderPage(summary, std::string(text.substr(0, 64)));
    // The page's own markup has no script, image or frame: one can only come from the log.
    for (std::string_view tag : {"<script", "<img", "<iframe", "<object", "<a "})
        if (page.find(tag) != std::string::npos) std::abort();
    return 0;
}
