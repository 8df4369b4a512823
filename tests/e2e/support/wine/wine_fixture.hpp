#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player_fixture.hpp"
#include "player_session.hpp"
#include "scaled_frames.hpp"
#include "virtual_display.hpp"
#include "whole_frames.hpp"
#include "wine_prefix.hpp"
#include "wine_run.hpp"
#include "x_desktop.hpp"

// The fixture of a test of the Windows build under Wine: a private X server of 24 bits without
// shared memory (whole_frames.hpp says why) with openbox, which gives new windows the focus
// (Wine without a window manager takes seconds to destroy a window), and a Wine prefix of the
// test's own, in the run's work folder.
class WineDesktopTest : public WatchedPlayerTest {
protected:
    void SetUp() override {
        FrameSet::embedded();  // the expected frames; throws if the stream does not read
        display_ = std::make_unique<VirtualDisplay>(ScreenOptions{.sharedMemory = false});
        openbox_ = std::make_unique<Openbox>(display_->name(), Openbox::Options{});
        prefix_ = std::make_unique<WinePrefix>(WineRun::current().freshPrefix(),
                                               WineRun::current().testFolder(), display_->name());
    }

    void TearDown() override {
        WatchedPlayerTest::TearDown();
        watcher_.reset();
        session_.reset();  // kills the player if it still runs, before its X server goes
        prefix_.reset();
        openbox_.reset();
        display_.reset();
    }

    std::optional<std::string> playerStderr() const override {
        if (!session_) {
            return std::nullopt;
        }
        return session_->playerStderr();
    }

    // Starts `wine` with `args` in the test's prefix, on the test's display, as the session.
    void launch(const std::vector<std::string>& args) {
        std::vector<std::string> command{"wine"};
        command.insert(command.end(), args.begin(), args.end());
        session_ = std::make_unique<PlayerSession>(*display_, command, prefix_->settings());
    }

    // Starts the program as built and waits for its window. Under Wine the program is the
    // process wine was started as, and its window carries that process's id.
    void launchPlayer() {
        launch({WineRun::current().player.string()});
        try {
            session_->findWindow(kWineStart);
        } catch (const std::runtime_error& e) {
            const auto status = session_->process().waitForExit(std::chrono::seconds(0));
            throw std::runtime_error(
                std::string(e.what()) + "; the player " +
                (status ? "ended: " + describeWaitStatus(*status) : std::string("still runs")));
        }
    }

    // Watches the session's window at 96 pixels an inch, torn shots settled (wholeFrames).
    void watch() {
        watcher_ =
            std::make_unique<ScreenWatcher>(wholeFrames(shooter(), clientPicturesAt96(), kDeadline),
                                            session_->process().startedAt());
    }

    // The same at another density, whose frames `frames` must show; it must outlive the
    // watcher.
    void watch(const ScaledFrames& frames) {
        watcher_ = std::make_unique<ScreenWatcher>(
            judgedAtDensity(wholeFrames(shooter(), clientPicturesAt(frames), kDeadline), frames),
            session_->process().startedAt());
    }

    Screenshooter shooter() {
        PlayerSession& session = *session_;
        return [&session](std::string& error) { return session.screenshot(error); };
    }

    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<Openbox> openbox_;
    std::unique_ptr<WinePrefix> prefix_;
    std::unique_ptr<PlayerSession> session_;
};
