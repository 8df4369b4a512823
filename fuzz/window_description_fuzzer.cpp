// Feeds arbitrary bytes to the window description reader and, when it accepts them, decodes the
// frames as the program does. Besides the sanitizers' reports, a broken promise of the reader
// or the decoder that the rest of the program relies on ends the run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "description/window_description.hpp"
#include "frames/frame_decoding.hpp"

namespace {

void require(bool holds, const char* promise, const std::string& error) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s (error \"%s\")\n", promise, error.c_str());
    std::abort();
}

bool insideOf(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
    return part.data() >= whole.data() && part.size() <= whole.size() &&
           part.data() - whole.data() <= static_cast<std::ptrdiff_t>(whole.size() - part.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error = "left over";
    const auto description = readWindowDescription(bytes, error);
    if (!description) {
        require(!error.empty() && error.find('\n') == std::string::npos &&
                    error.find(" at offset ") != std::string::npos,
                "a refusal gives one line with the offset", error);
        return 0;
    }
    require(error.empty(), "an accepted stream leaves no error", error);
    // The window and the pointer's X and Y are computed from these (at 15 units a pixel).
    require(description->clientWidth >= 15 && description->clientHeight >= 15 &&
                description->drawingArea.width >= 15 && description->drawingArea.height >= 15,
            "sizes of at least one pixel", error);
    require(std::isfinite(description->scaleLeft) && std::isfinite(description->scaleTop) &&
                std::isfinite(description->scaleWidth) && description->scaleWidth > 0 &&
                std::isfinite(description->scaleHeight) && description->scaleHeight > 0,
            "a finite scale with positive extents", error);
    for (const auto& jpeg : description->frames) {
        require(insideOf(jpeg, bytes), "frames lie inside the stream", error);
    }

    // As the program decodes: frame 0 on a thread of its own, which then, as the one worker,
    // takes the others; all awaited here.
    FrameDecoding decoding(description->frames, PixelLayout::Bgrx, 1);
    try {
        decoding.waitForAll();
    } catch (const FrameDecodeError& failure) {
        error = failure.what();
        require(error.rfind("frame ", 0) == 0 && error.find('\n') == std::string::npos,
                "a decoder failure names the frame on one line", error);
    }
    return 0;
}
