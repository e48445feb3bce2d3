// Two stores' values the same bit for bit: the same keys, each of the same
// kind, ints equal and floats of the same bits (so -0 is not 0). Where a
// reader writes every NaN as "nan" and reads back the quiet one, any NaN may
// be asked to match any other.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <variant>

#include "engine/pref_store.h"

namespace test_support {

enum class NaNs { Exact, AnyMatches };

inline bool sameStore(const std::map<std::string, engine::PrefStore::Value>& a,
                      const std::map<std::string, engine::PrefStore::Value>& b, NaNs nans = NaNs::Exact) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (const int* i = std::get_if<int>(&ia->second)) {
            if (*i != std::get<int>(ib->second)) return false;
        } else {
            float fa = std::get<float>(ia->second), fb = std::get<float>(ib->second);
            if (nans == NaNs::AnyMatches && fa != fa && fb != fb) continue;
            if (std::memcmp(&fa, &fb, sizeof fa) != 0) return false;
        }
    }
    return true;
}

}  // namespace test_support
