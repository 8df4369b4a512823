#include "engine/main_form.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/pause.hpp"
#include "engine/window_system.hpp"

namespace {

// Doubles from here up round to infinity as a float: the largest float plus half of its last
// place.
constexpr double kFloatOverflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;

std::string describe(float X, float Y) {
    return "X = " + std::to_string(X) + ", Y = " + std::to_string(Y);
}

// The keys that give a command, as the controls list them; a character not here and not the
// space or ESC changes nothing.
struct CommandKey {
    char character;
    std::int16_t command;
};
constexpr CommandKey kCommandKeys[] = {
    {'-', kTurnBackward}, {'+', kTurnForward}, {',', kTurnForward},
    {'/', kStepBack},     {'*', kStepForward}, {'.', kStepForward},
};
constexpr char kSwitchPlayModeKey = ' ';

}  // namespace

MainForm::MainForm(WindowSystem& window) : window_(window) {}

void MainForm::handlePass(const std::vector<Event>& events, const EventWatcher& watcher) {
    std::vector<Event> pass = std::move(held_);
    held_.clear();
    pass.insert(pass.end(), events.begin(), events.end());
    for (std::size_t i = 0; i < pass.size() && !endRequested_; ++i) {
        const bool startsTheLoading = pass[i].kind == Event::Kind::Activation && !activated_;
        handle(pass[i]);
        if (watcher) watcher(*this);
        if (startsTheLoading) {
            held_.assign(pass.begin() + static_cast<std::ptrdiff_t>(i) + 1, pass.end());
            return;
        }
    }
}

void MainForm::handle(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Character:
            Picture1_KeyPress(event.character);
            break;
        case Event::Kind::Click:
            Picture1_Click();
            break;
        case Event::Kind::DoubleClick:
            Picture1_DblClick();
            break;
        case Event::Kind::Motion:
            Picture1_MouseMove(event.x, event.y);
            break;
        case Event::Kind::Activation:
            Form_Activate();
            break;
        case Event::Kind::CloseRequest:
            endRequested_ = true;
            break;
    }
}

void MainForm::Form_Activate() {
    // The window system reports every activation; only the first one starts the loading.
    activated_ = true;
}

std::optional<std::uint64_t> MainForm::turn() {
    if (stillLoading()) {
        loadpics();
        return std::nullopt;
    }
    if (!playing_) {
        // After the loading's passes, so that what their handlers wrote here is replaced.
        command = kRunning;
        pauseLength = kStartPause;
        playing_ = true;
    }
    const int i = playMode == kSwingMode ? stepswing() : stepcycle();
    showpic(i);
    return idleStepsFor(pauseLength);
}

void MainForm::loadpics() {
    if (loaded_ == 0) {
        frameTable[0] = window_.frame(0);
        showpic(0);
        loaded_ = 1;
    }
    if (loaded_ < frameTable.size()) {
        frameTable[loaded_] = window_.frame(loaded_);
        ++loaded_;
    }
}

// Cycle mode can step to -8..-1 after a switch from swing mode; such an index is taken on the
// ring of frames (-1 is frame 27), where the following steps continue anyway, so no index ever
// reads outside the table.
void MainForm::showpic(int i) {
    const int index = ((i % kFrameCount) + kFrameCount) % kFrameCount;
    window_.setFrame(frameTable[static_cast<std::size_t>(index)]);
}

void MainForm::Picture1_KeyPress(std::int16_t code) {
    if (code == kEscapeCharacter) {
        endRequested_ = true;
        return;
    }
    for (const CommandKey& key : kCommandKeys) {
        if (code == key.character) {
            command = key.command;
        }
    }
    if (code == kSwitchPlayModeKey) {
        playMode = static_cast<std::int16_t>((playMode + 1) % 2);
    }
}

void MainForm::Picture1_Click() {
    if (pointerMode == kSpeedMode) {
        savedCommand = command;
        savedForwardCommanded = forwardCommanded;
        savedRunningBackward = runningBackward;
    }
    pointerMode = static_cast<std::int16_t>((pointerMode + 1) % 2);
    if (pointerMode == kSpeedMode) {
        command = savedCommand;
        forwardCommanded = savedForwardCommanded;
        runningBackward = savedRunningBackward;
    }
}

void MainForm::Picture1_DblClick() { endRequested_ = true; }

void MainForm::Picture1_MouseMove(float X, float Y) {
    if (pointerMode == kSpeedMode) {
        const double product = static_cast<double>(X) * 70.0 * static_cast<double>(Y);
        if (std::isnan(product)) {
            throw ArithmeticError("invalid operation in pace X * 70 * Y (" + describe(X, Y) + ")");
        }
        if (std::fabs(product) >= kFloatOverflow) {
            throw ArithmeticError("overflow in pace X * 70 * Y (" + describe(X, Y) + ")");
        }
        pauseLength = static_cast<float>(product);
    }
    if (pointerMode != kSpeedMode) {
        pauseLength = kScrubPause;
        command = Y >= lastScrubY ? kStepForward : kStepBack;
        lastScrubY = Y;
    }
}
