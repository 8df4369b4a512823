#pragma once

#include <optional>
#include <vector>

#include "frame_support/picture.hpp"
#include "player_session.hpp"

// Where a desktop of another density puts the player's parts, in pixels on screen.
struct ScaledScreen {
    int clientWidth, clientHeight;
    int frameWidth, frameHeight;
    // How far a channel on screen may lie from the reference pictures: 0 where pixels are
    // repeated, the rounding of the filter otherwise.
    int tolerance;
};

// Frame `frame` at `width` x `height` as the player must show it: at a whole factor each pixel
// repeated; otherwise filtered bilinearly between the four source pixels nearest to the centre
// of each pixel shown, the edges held.
Picture scaledPicture(const Picture& frame, int width, int height);

// The 28 frames as a screen of one density must show them, and which of them a screenshot of
// the whole client area shows.
class ScaledFrames {
public:
    explicit ScaledFrames(const ScaledScreen& screen);

    // The lowest index of a frame whose picture the shot shows at its top-left corner, every
    // channel within the screen's tolerance; nullopt for none or a shot of another size.
    std::optional<int> identify(const Picture& shot) const;
    // Pixels right of and below the frame that are not the background grey.
    int stripFaults(const Picture& shot) const;

    const ScaledScreen& screen() const { return screen_; }
    // Frame i at the screen's frame size, as the reference the shots are compared with.
    const Picture& frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }

private:
    bool matches(const Picture& shot, const Picture& frame, int every) const;

    ScaledScreen screen_;
    std::vector<Picture> frames_;
};

// The screenshots `shoot` takes, each told as the picture the same look would give at 96 pixels
// an inch: the frame it shows exactly at its density, on grey; no frame when it shows none; a
// strip pixel off the grey when the shot's strips were. So a ScreenWatcher judges order and
// changes as at 96, on what the screen showed at the other density. `frames` must outlive it.
Screenshooter judgedAtDensity(Screenshooter shoot, const ScaledFrames& frames);
