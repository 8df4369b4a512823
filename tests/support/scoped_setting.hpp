#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the scope, and puts back what was there.
class ScopedSetting {
public:
    ScopedSetting(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedSetting() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
