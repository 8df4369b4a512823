#pragma once

#include <memory>
#include <vector>

#include "frame_support/picture.hpp"
#include "player_session.hpp"
#include "scaled_frames.hpp"

// Every frame as the client area must show it, on the background grey: what a shot is judged
// against row by row.
struct ClientPictures {
    std::vector<Picture> frames;  // one per frame index, each the client area's size
    int tolerance = 0;            // how far a channel on screen may lie from them
};

// The frames at 96 pixels an inch, exactly.
std::shared_ptr<const ClientPictures> clientPicturesAt96();
// The frames at the density `scaled` stands for, within its tolerance.
std::shared_ptr<const ClientPictures> clientPicturesAt(const ScaledFrames& scaled);

// True when the whole of `shot` is one of the frames.
bool showsAFrame(const Picture& shot, const ClientPictures& frames);
// True when every row of `shot` is the same row of one frame or another: a frame torn while it
// arrives, not a picture of something else.
bool rowsOfFrames(const Picture& shot, const ClientPictures& frames);

// Wine sends a window's new contents to an X server without shared memory in bands of rows, so
// that a screenshot taken while they arrive shows the upper rows of the new frame over the
// lower ones of the frame before. (With shared memory the server may read the shared pixels
// only once the next frame is drawn into them, and then show a frame never, or torn for a
// whole step: the tests' servers have none.)
//
// A Screenshooter over `shoot` for that: when a shot after the first frame shows no frame
// whole, it shoots again until one does, for `settle` and a few dozen distinct pictures at
// most, and gives that one if every shot between was made of rows of frames (rowsOfFrames);
// otherwise the first shot that was not, or the first torn one when none settles, for a
// ScreenWatcher to count as a fault.
Screenshooter wholeFrames(Screenshooter shoot, std::shared_ptr<const ClientPictures> frames,
                          Clock::duration settle);
