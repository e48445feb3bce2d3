// A template: a prefab file that the game copies into the scene by name
// (a puff effect, a popup, a spawned character).
#pragma once

#include <string>

namespace engine {

class Template {
public:
    Template() = default;
    explicit Template(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool empty() const { return name_.empty(); }

private:
    std::string name_;
};

}  // namespace engine
