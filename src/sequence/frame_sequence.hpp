#pragma once

// The picture sequence the program shows: how many frames it has on its ring and the one size
// of each, in pixels.
inline constexpr int kFrameCount = 28;
inline constexpr int kFramePixelsWide = 640;
inline constexpr int kFramePixelsHigh = 480;

// The last frame shows again, byte for byte, the face view without markers of this frame.
inline constexpr int kRepeatedFrame = 17;
