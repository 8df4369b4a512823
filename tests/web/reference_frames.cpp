// Writes what the web page's canvas must show, as the Linux build decodes the frames, for the
// browser tests (make test-web): for each density the canvas is tested at, the whole canvas
// with each frame at its place and size on the grey, as RGB rows, one picture after another.
// Also frame 0's JPEG as the stream carries it, which the web benchmark's page beside the
// player shows as a plain <img>, and the walk of keys the desktops' tests type, for the page's.
// Usage: web_reference_frames <folder>; writes <folder>/canvas-<width>x<height>.rgb,
// <folder>/frame00.jpg and <folder>/key_walk.json.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_set.hpp"
#include "key_walk.hpp"
#include "scaled_frames.hpp"

namespace {

struct Canvas {
    int width, height;            // the backing store, pixels
    int frameWidth, frameHeight;  // the frame at the top-left corner
    int frames;                   // frames 0 to frames - 1
};

// At devicePixelRatio 1 every frame, for a walk round the ring; at 1.5 and 2 the first two.
constexpr Canvas kCanvases[] = {
    {643, 484, 640, 480, kFrameCount},
    {965, 726, 960, 720, 2},
    {1286, 968, 1280, 960, 2},
};

void write(const Canvas& canvas, const std::string& folder) {
    const std::string path = folder + "/canvas-" + std::to_string(canvas.width) + "x" +
                             std::to_string(canvas.height) + ".rgb";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < canvas.frames; ++i) {
        const Picture frame =
            scaledPicture(FrameSet::embedded().frame(i), canvas.frameWidth, canvas.frameHeight);
        Picture whole{canvas.width, canvas.height,
                      std::vector<std::uint8_t>(std::size_t(canvas.width) * canvas.height * 3,
                                                kBackgroundGrey)};
        for (int y = 0; y < frame.height; ++y) {
            std::copy_n(frame.pixel(0, y), std::size_t(frame.width) * 3, whole.pixel(0, y));
        }
        out.write(reinterpret_cast<const char*>(whole.rgb.data()),
                  static_cast<std::streamsize>(whole.rgb.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void writeFirstJpeg(const std::string& folder) {
    std::string error;
    const auto description = readWindowDescription(embeddedWindowDescription(), error);
    if (!description) throw std::runtime_error("window description: " + error);
    const auto jpeg = description->frames[0];
    std::ofstream out(folder + "/frame00.jpg", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg.data()),
              static_cast<std::streamsize>(jpeg.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + folder + "/frame00.jpg");
}

// kKeyWalk as JSON: [{"key": "*", "by": 1, "runs": 0}, ...]. Its keys are single characters
// that need no escaping.
void writeKeyWalk(const std::string& folder) {
    std::ofstream out(folder + "/key_walk.json", std::ios::trunc);
    out << "[";
    const char* separator = "";
    for (const KeyStep& step : kKeyWalk) {
        out << separator << "{\"key\": \"" << step.key << "\", \"by\": " << step.by
            << ", \"runs\": " << step.runs << "}";
        separator = ", ";
    }
    out << "]\n";
    if (!out.flush()) throw std::runtime_error("cannot write " + folder + "/key_walk.json");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        for (const Canvas& canvas : kCanvases) write(canvas, argv[1]);
        writeFirstJpeg(argv[1]);
        writeKeyWalk(argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "web_reference_frames: %s\n", e.what());
        return 1;
    }
}
