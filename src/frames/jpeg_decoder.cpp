/*
 * Turns JPEG data into RGB pictures with TurboJPEG. Both public functions go through one helper
 * that reads the header, judges the size, and only then allocates and decodes; decodeJpeg gives it
 * no required size, decodeFrames the frame size. The helper makes a decompressor for each call, so
 * no decoder state carries over from one picture to the next.
 */
#include "frames/jpeg_decoder.hpp"

#include <memory>

#include <turbojpeg.h>

#include "frames/decompressor.hpp"

namespace {

// Far beyond any frame; keeps a corrupt header from asking for gigabytes.
constexpr long long kMaxPixels = 8192LL * 8192LL;

struct PictureSize {
    int width, height;  // pixels
};

// Decodes `jpeg` to RGB. With `required`, a picture of another size is refused as soon as the
// header gives its size, before any memory is taken for its pixels: a few bytes of header could
// otherwise ask for hundreds of megabytes.
std::optional<Picture> decode(std::span<const std::uint8_t> jpeg, const PictureSize* required,
                              std::string& error) {
    if (jpeg.empty()) {
        error = "JPEG data are empty";
        return std::nullopt;
    }
    const Decompressor handle = makeDecompressor();
    if (!handle) {
        error = std::string("cannot start the JPEG decoder: ") + tjGetErrorStr2(nullptr);
        return std::nullopt;
    }
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), size, &width, &height, &subsampling,
                            &colorspace) != 0) {
        error = tjGetErrorStr2(handle.get());
        return std::nullopt;
    }
    if (required && (width != required->width || height != required->height)) {
        error = "expected " + std::to_string(required->width) + " x " +
                std::to_string(required->height) + " pixels, found " + std::to_string(width) +
                " x " + std::to_string(height);
        return std::nullopt;
    }
    // The product is taken in long long, since two large int sides could overflow. The limit
    // allows 67,108,864 pixels, which at 3 bytes each is about 201 MB.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                " is out of range";
        return std::nullopt;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    // A pitch of width * 3 leaves no padding between rows, matching the buffer: 1,920 bytes a row
    // and 921,600 in all for a 640 x 480 frame. TJFLAG_STOPONWARNING makes damaged data a failure
    // where the library could otherwise go on and deliver a partly wrong picture.
    if (tjDecompress2(handle.get(), jpeg.data(), size, picture.rgb.data(), width, width * 3, height,
                      TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
        error = tjGetErrorStr2(handle.get());
        return std::nullopt;
    }
    return picture;
}

}  // namespace

std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> jpeg, std::string& error) {
    return decode(jpeg, nullptr, error);
}

std::optional<std::array<Picture, kFrameCount>> decodeFrames(const FrameJpegs& jpegs,
                                                             std::string& error) {
    constexpr PictureSize kFrameSize{kFramePixelsWide, kFramePixelsHigh};
    std::array<Picture, kFrameCount> pictures;
    // The loop runs to kFrameCount while `jpegs` is sized by kHolderCount: both are 28 and must
    // change together.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::string message;
        auto picture = decode(jpegs[i], &kFrameSize, message);
        if (!picture) {
            error = "frame " + std::to_string(i) + ": " + message;
            return std::nullopt;
        }
        pictures[i] = std::move(*picture);
    }
    return pictures;
}
