// The environment SDL reads its settings from, through each system's own calls.
#include "ui/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string valueOf(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

TEST(Environment, ADefaultLeavesASetValueAndUnsettingRemovesIt) {
    const char* name = "PLAYER_ENVIRONMENT_TEST";
    unsetEnvironment(name);
    EXPECT_EQ(valueOf(name), "(unset)");
    setEnvironmentDefault(name, "first");
    EXPECT_EQ(valueOf(name), "first");
    setEnvironmentDefault(name, "second");
    EXPECT_EQ(valueOf(name), "first");
    unsetEnvironment(name);
    EXPECT_EQ(valueOf(name), "(unset)");
    unsetEnvironment(name);  // unsetting what is not set is no error
    EXPECT_EQ(valueOf(name), "(unset)");
    setEnvironmentDefault(name, "third");
    EXPECT_EQ(valueOf(name), "third");
    unsetEnvironment(name);
}

}  // namespace
