/*
 * Notes each variable's old value before changing it and undoes the notes backwards, so a name set
 * twice ends with its first value.
 */
#include "ui/scoped_environment.hpp"

#include <cstdlib>

#include "ui/environment.hpp"

ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            setEnvironment(it->first.c_str(), it->second->c_str());
        } else {
            unsetEnvironment(it->first.c_str());
        }
    }
}

void ScopedEnvironment::set(const char* name, const char* value) {
    const char* before = std::getenv(name);
    // The old value is copied first, as setting the variable may invalidate getenv's pointer.
    saved_.emplace_back(name,
                        before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    setEnvironment(name, value);
}

void ScopedEnvironment::setUnlessSet(const char* name, const char* value) {
    if (std::getenv(name) == nullptr) set(name, value);
}
