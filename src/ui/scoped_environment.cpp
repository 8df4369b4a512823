#include "ui/scoped_environment.hpp"

#include <cstdlib>

ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            unsetenv(it->first.c_str());
        }
    }
}

void ScopedEnvironment::set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    saved_.emplace_back(name,
                        before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    setenv(name, value, 1);
}

void ScopedEnvironment::setUnlessSet(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) set(name, value);
}
