// make_seeds <dir>: writes the fuzz target's small seeds into <dir>, laid out by the window
// description writer itself: whole streams whose frames are flat grey pictures, some 20 KB each,
// and cut copies of one. The real stream, about 500 KB, joins them when fuzzing starts.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame_jpeg.hpp"
#include "seed_file.hpp"
#include "sequence/frame_sequence.hpp"
#include "window_description_builder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Jpegs = std::array<Bytes, kFrameCount>;

// A flat grey picture encoded as the program's frames are.
Bytes greyJpeg(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0x80);
    std::string error;
    auto jpeg = encodeFrameJpeg(picture, error);
    if (!jpeg) {
        std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    return *jpeg;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = seedFolder(argc, argv, "make_seeds");
    if (!folder) {
        return 2;
    }
    const std::filesystem::path dir = *folder;

    const Bytes tiny = greyJpeg(8, 8);
    Jpegs tinyFrames;
    tinyFrames.fill(tiny);
    Jpegs firstWhole = tinyFrames;
    firstWhole[0] = greyJpeg(kFramePixelsWide, kFramePixelsHigh);

    StreamPlaces places;
    const Bytes tinyStream = buildWindowDescription(tinyFrames, &places);
    const auto cut = [&](std::size_t end) {
        return Bytes(tinyStream.begin(), tinyStream.begin() + static_cast<std::ptrdiff_t>(end));
    };
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        // Header, the window's and the drawing area's blocks and their link codes.
        {"cut_after_the_drawing_area", cut(places.frameStore)},
        // ... and the first holder cut halfway through its JPEG.
        {"cut_inside_the_first_frame", cut(places.firstJpeg + places.firstJpegBytes / 2)},
        // Whole streams: frame 0 decodes, frame 1 is 8 x 8 and refused by its size.
        {"grey_frame0_then_tiny_frames", buildWindowDescription(firstWhole)},
        // Every frame 8 x 8.
        {"tiny_frames", tinyStream},
    };
    for (const auto& seed : seeds) {
        if (!writeSeed(dir / seed.name, seed.bytes)) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
