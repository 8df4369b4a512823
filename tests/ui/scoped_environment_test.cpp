/*
 * Checks that a ScopedEnvironment changes environment variables only while it lives. The fixture
 * starts each test with one variable missing and one holding the user's value; the test sets them
 * through a guard inside a block, then looks again after the block, once the destructor has run.
 * The variables belong to the whole process, so the fixture removes both at the end.
 */
#include "ui/scoped_environment.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ui/environment.hpp"

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // Keeps missing apart from empty, so a guard that gave back "" for a missing variable would
    // fail.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

constexpr const char* kUnset = "SCOPED_ENVIRONMENT_TEST_UNSET";
constexpr const char* kSet = "SCOPED_ENVIRONMENT_TEST_SET";

class ScopedEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetEnvironment(kUnset);
        setEnvironment(kSet, "the user's");
    }
    void TearDown() override {
        unsetEnvironment(kUnset);
        unsetEnvironment(kSet);
    }
};

TEST_F(ScopedEnvironmentTest, SetsForItsLifeAndGivesBackWhatWasThere) {
    {
        ScopedEnvironment scoped;
        scoped.set(kUnset, "ours");
        scoped.set(kSet, "ours too");
        EXPECT_EQ(variable(kUnset), "ours");
        EXPECT_EQ(variable(kSet), "ours too");
    }
    EXPECT_EQ(variable(kUnset), std::nullopt) << "a variable that was not there must go again";
    EXPECT_EQ(variable(kSet), "the user's");
}

TEST_F(ScopedEnvironmentTest, SetUnlessSetKeepsTheUsersOwnValue) {
    {
        ScopedEnvironment scoped;
        scoped.setUnlessSet(kSet, "ours");
        scoped.setUnlessSet(kUnset, "ours");
        EXPECT_EQ(variable(kSet), "the user's");
        EXPECT_EQ(variable(kUnset), "ours");
    }
    EXPECT_EQ(variable(kSet), "the user's");
    EXPECT_EQ(variable(kUnset), std::nullopt);
}

TEST_F(ScopedEnvironmentTest, ASecondSettingOfOneVariableStillEndsWithTheFirstValue) {
    {
        ScopedEnvironment scoped;
        scoped.set(kSet, "first");
        // This call must not replace the saved value, or "first" would come back instead of the
        // user's.
        scoped.set(kSet, "second");
        EXPECT_EQ(variable(kSet), "second");
    }
    EXPECT_EQ(variable(kSet), "the user's");
}

}  // namespace
