#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables of the process's environment set for a while: when the object goes, each gets back
// the value it had before, or goes again if it had none.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Sets `name` to `value` for the object's life.
    void set(const char* name, const char* value);
    // The same, unless the environment already has `name`: a user's own setting wins.
    void setUnlessSet(const char* name, const char* value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // latest last
};
