#include "engine/main_form.hpp"

// In each step below, every `if` sees what the earlier ones left; none is an alternative to
// another. `%` truncates towards zero, which the swing mode relies on to reach frames 10 to 17
// from negative positions.

namespace {

constexpr int kSwingPositions = 9;     // the marker frames
constexpr int kFirstMarkerFrame = 18;  // the frame of swing position 0
constexpr int kTopPosition = kSwingPositions - 1;

// How far a step moves the position on while `command` stays in force: one while running, and
// in swing mode two, back or forward, while a step command stays (cycle mode has carried out its
// step commands by then, and both modes their turns).
int stepSize(std::int16_t command) {
    constexpr int kRunningStep = 1;
    constexpr int kSwingStep = 2;
    switch (command) {
        case kStepForward:
            return kSwingStep;
        case kStepBack:
            return -kSwingStep;
        default:
            return kRunningStep;
    }
}

}  // namespace

std::int16_t MainForm::stepcycle() {
    if (command == kTurnBackward) {
        position = static_cast<std::int16_t>((position + kFrameCount - 5) % kFrameCount);
        forwardCommanded = 0;
        runningBackward = 1;
        command = kRunning;
    }
    if (command == kTurnForward) {
        position = static_cast<std::int16_t>((position + 1) % kFrameCount);
        runningBackward = 0;
        forwardCommanded = 1;
        command = kRunning;
    }
    if (command == kStepBack) {
        position = static_cast<std::int16_t>(
            (position + kFrameCount - 1 + runningBackward + forwardCommanded) % kFrameCount);
        forwardCommanded = 0;
        runningBackward = 0;
        command = kStopped;
    }
    if (command == kStepForward) {
        position = static_cast<std::int16_t>((position + 1 - runningBackward - forwardCommanded) %
                                             kFrameCount);
        forwardCommanded = 0;
        runningBackward = 0;
        command = kStopped;
    }
    if (command != kStopped && runningBackward == 0) {
        position = static_cast<std::int16_t>((position + stepSize(command)) % kFrameCount);
    }
    if (runningBackward == 1) {
        position = static_cast<std::int16_t>((position + kFrameCount - 1) % kFrameCount);
    }
    return position;
}

std::int16_t MainForm::stepswing() {
    if (command == kTurnBackward) {
        position = static_cast<std::int16_t>((position + kTopPosition) % kSwingPositions);
        forwardCommanded = 0;
        runningBackward = 1;
        command = kRunning;
    }
    if (command == kTurnForward) {
        position = static_cast<std::int16_t>((position + 1) % kSwingPositions);
        runningBackward = 0;
        forwardCommanded = 1;
        command = kRunning;
    }
    if (command != kStopped && runningBackward == 0) {
        position = static_cast<std::int16_t>((position + stepSize(command)) % kSwingPositions);
    }
    if (runningBackward == 1) {
        position = static_cast<std::int16_t>((position + kTopPosition) % kSwingPositions);
    }
    if (position > kTopPosition) {
        position = kTopPosition;
    }
    const auto frame = static_cast<std::int16_t>(position + kFirstMarkerFrame);
    // Reverse at the ends by writing the ordinary command codes, so a key pressed in the
    // following pause replaces the reversal. Past either end means: that end was just shown.
    if (position == kTopPosition) {
        position = kTopPosition + 1;
        command = kTurnBackward;
    }
    if (position == 0) {
        position = -1;
        command = kTurnForward;
    }
    return frame;
}
