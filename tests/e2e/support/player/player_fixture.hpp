#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "player_session.hpp"

// The fixture of a test that watches a player through screenshots, under X or Wayland, for the
// test binaries (GoogleTest). At the end of every test the screenshots must have shown no fault,
// and a test that failed prints what the player wrote to stderr.
class WatchedPlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (watcher_) {
            EXPECT_EQ(watcher_->faults(), "");
        }
        if (HasFailure()) {
            if (const std::optional<std::string> said = playerStderr()) {
                std::printf("player stderr: %s\n", said->c_str());
            }
        }
    }

    // What the player wrote to stderr so far; nullopt when none was launched.
    virtual std::optional<std::string> playerStderr() const = 0;

    std::unique_ptr<ScreenWatcher> watcher_;
};
