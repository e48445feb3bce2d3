// The layout report: reads driver output holding `widgets` dumps (files named
// on the command line, or standard input) and prints every broken layout rule
// with its screen, size and widget path. Exits 1 when there is any.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layout_rules.h"

int main(int argc, char** argv) {
    std::string output;
    if (argc < 2) {
        output.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        for (int i = 1; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "layout_check: cannot read %s\n", argv[i]);
                return 2;
            }
            std::ostringstream text;
            text << in.rdbuf();
            output += text.str();
        }
    }
    std::vector<layout::Problem> problems;
    auto screens = layout::readDumps(output, problems);
    for (const auto& s : screens)
        for (auto& p : layout::check(s)) problems.push_back(std::move(p));
    for (const auto& p : problems) std::printf("%s\n", layout::describe(p).c_str());
    // The tally by screen, in walk order: where the work is.
    std::vector<std::pair<std::string, std::size_t>> tally;
    for (const auto& p : problems) {
        if (p.screen.empty()) continue;
        auto it = std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == p.screen; });
        if (it == tally.end()) tally.emplace_back(p.screen, 1);
        else ++it->second;
    }
    if (!tally.empty()) std::printf("\nby screen:\n");
    for (const auto& [screen, n] : tally) std::printf("  %-28s %zu\n", screen.c_str(), n);
    std::printf("%zu problem%s on %zu screen%s\n", problems.size(), problems.size() == 1 ? "" : "s", screens.size(),
                screens.size() == 1 ? "" : "s");
    if (screens.empty()) {
        std::printf("no widgets dump found\n");
        return 1;
    }
    return problems.empty() ? 0 : 1;
}
